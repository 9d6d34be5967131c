#include "cos/frozen_object.hpp"

#include "cos/byte_reader.hpp"
#include "cos/parser.hpp"
#include "parse_state.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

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

FrozenObject FrozenObject::freeze(const Object& object) {
  FrozenObject frozen;
  std::vector<std::pair<std::uint32_t, Id>> references;
  FreezingSink sink(frozen.text_, references);
  (void)render(object, sink, 0);  // the sink cannot fail
  frozen.text_.shrink_to_fit();
  frozen.references_.reserve(references.size());
  for (const auto& [at, id] : references) frozen.references_.push_back({at, id});
  frozen.compressible_ = object.is_compressible();
  return frozen;
}

WriteResult FrozenObject::write(ByteSink& sink) const {
  const std::string_view text = text_;
  std::size_t written = 0;
  for (const Reference& reference : references_) {
    if (auto done = sink.write(text.substr(written, reference.at - written)); !done) return done;
    if (auto done = sink.write_reference(reference.id); !done) return done;
    written = reference.at;
  }
  return sink.write(text.substr(written));
}

Object FrozenObject::thaw() const {
  StringSink whole;
  (void)write(whole);
  SliceReader reader(whole.bytes());
  ParseState state(reader, "a changed object");
  auto parsed = parse_object(state);
  if (!parsed || !*parsed) stop_program("A changed object does not read back.");
  return std::move((*parsed)->object);
}

}  // namespace quirepdf::cos
