/*
 * Freezes an object by rendering it into a sink that keeps the text and, separately, records where
 * each reference falls. It then packs the header, the references and the text into one block.
 * write replays the text and hands each reference to the sink at its recorded offset, so the
 * current numbering applies. thaw writes into a StringSink and parses that back.
 */
#include "cos/frozen_object.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cos/byte_reader.hpp"
#include "cos/parser.hpp"
#include "parse_state.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

// References are kept out of the text: each is recorded with the text length at that moment as its
// offset.
class FreezingSink final : public ByteSink {
 public:
  FreezingSink(std::string& text, std::vector<std::pair<std::uint32_t, Id>>& references)
      : text_(text), references_(references) {}
  WriteResult write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  WriteResult write_reference(Id id) override {
    references_.emplace_back(static_cast<std::uint32_t>(text_.size()), id);
    return {};
  }

 private:
  std::string& text_;
  std::vector<std::pair<std::uint32_t, Id>>& references_;
};

}  // namespace

std::unique_ptr<FrozenObject> FrozenObject::freeze(const Object& object) {
  // Rendered into reused buffers first: only the object's own allocation is kept.
  thread_local std::string text;
  thread_local std::vector<std::pair<std::uint32_t, Id>> found;
  text.clear();
  found.clear();
  FreezingSink sink(text, found);
  (void)render(object, sink, 0);  // the sink cannot fail
  // The references start right after the object, at a multiple of its alignment, so they are
  // aligned too.
  static_assert(alignof(Reference) <= alignof(FrozenObject));
  // For example, two references and 40 bytes of text take sizeof(FrozenObject) + 2 *
  // sizeof(Reference) + 40 bytes.
  const std::size_t size =
      sizeof(FrozenObject) + found.size() * sizeof(Reference) + text.size();
  void* place = ::operator new(size);
  auto* frozen = new (place) FrozenObject(static_cast<std::uint32_t>(found.size()),
                                          static_cast<std::uint32_t>(text.size()),
                                          object.is_compressible());
  Reference* references = frozen->references().data();
  for (std::size_t i = 0; i < found.size(); ++i) references[i] = {found[i].first, found[i].second};
  std::copy(text.begin(), text.end(), reinterpret_cast<char*>(references + found.size()));
  return std::unique_ptr<FrozenObject>(frozen);
}

WriteResult FrozenObject::write(ByteSink& sink) const {
  const std::string_view all = text();
  std::size_t written = 0;
  for (const Reference& reference : references()) {
    // For a reference at 4, this writes text [written, 4), then the reference, and continues from
    // 4.
    if (auto done = sink.write(all.substr(written, reference.at - written)); !done) return done;
    if (auto done = sink.write_reference(reference.id); !done) return done;
    written = reference.at;
  }
  // Writes the text after the last reference, or all of it when there are no references.
  return sink.write(all.substr(written));
}

Object FrozenObject::thaw() const {
  StringSink whole;
  (void)write(whole);
  SliceReader reader(whole.bytes());
  ParseState state(reader, "a changed object");
  auto parsed = parse_object(state);
  // Bytes that do not parse back into an object stop the program.
  if (!parsed || !*parsed) stop_program("A changed object does not read back.");
  return std::move((*parsed)->object);
}

}  // namespace quirepdf::cos
