#include "cos/write_changes.hpp"

#include <algorithm>
#include <vector>

#include "cos/deflate.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

// Offsets of a classic table have ten digits.
constexpr std::uint64_t kMaxClassicOffset = 9'999'999'999;
constexpr std::size_t kObjectsPerStream = 20;

#define TRY(expression)                                                                      \
  do {                                                                                       \
    if (auto done_ = (expression); !done_) return std::unexpected(std::move(done_.error())); \
  } while (false)

// A count or an offset, written exactly.
Object count_object(std::uint64_t value) {
  return Object::integer(platform::saturating_narrow<std::int64_t>(value));
}

std::size_t bytes_needed(std::uint64_t value) {
  std::size_t width = 0;
  for (; value != 0; value >>= 8) ++width;
  return width;
}

// The file offset of the writer's position: the position minus the header offset.
std::expected<std::uint64_t, platform::IoError> current_offset(Document& document,
                                                               BufferedWriter& writer) {
  auto position = writer.position();
  if (!position) return position;
  return *position - std::min(*position, document.header_offset());
}

// What the cache holds for one number: an object, or the bytes of a frozen one.
struct Cached {
  const Object* object;
  const FrozenObject* frozen;
};

WriteResult render_cached(const Cached& held, ByteSink& sink) {
  return held.frozen != nullptr ? held.frozen->write(sink) : render(*held.object, sink, 0);
}

WriteResult write_object(ByteSink& sink, Id id, const Cached& held) {
  if (held.object != nullptr && held.object->as_stream() != nullptr) {
    TRY(render_id(id, " obj\n", sink));
    TRY(render(*held.object, sink, 0));
    return sink.write("\nendobj\n");
  }
  // Any other object is put together first and handed on in one piece, so that the digest
  // and the writer behind the sink take whole objects rather than every token on its own.
  // (A stream's data can be large and is written as it is.)
  thread_local StringSink whole;
  whole.clear();
  (void)render_id(id, " obj\n", whole);
  (void)render_cached(held, whole);
  (void)whole.write("\nendobj\n");
  return sink.write(whole.bytes());
}

WriteResult write_object(ByteSink& sink, Id id, const Object& object) {
  return write_object(sink, id, Cached{&object, nullptr});
}

struct ClassicEntry {
  std::uint32_t number;
  std::uint16_t generation;
  std::uint64_t offset;
};

// One 20-byte row of a cross-reference table, "oooooooooo ggggg n \n", made by hand: a save
// writes one for every object.
std::string classic_row(const ClassicEntry& entry) {
  std::string row = "0000000000 00000 n \n";
  std::uint64_t offset = entry.offset;
  for (std::size_t i = 10; i-- > 0 && offset != 0; offset /= 10)
    row[i] = static_cast<char>('0' + offset % 10);
  if (offset != 0)  // refused before the table is written; kept whole all the same
    return fmt::format("{:010} {:05} {} \n", entry.offset, entry.generation,
                       entry.number == 0 ? 'f' : 'n');
  for (std::size_t i = 16, generation = entry.generation; i-- > 11 && generation != 0;
       generation /= 10)
    row[i] = static_cast<char>('0' + generation % 10);
  if (entry.number == 0) row[17] = 'f';
  return row;
}

// The changed objects are written as the cache holds them, in ascending order, without a list
// of their numbers or a search for each: a stamp changes two objects for every page.
WriteResult write_classic(Document& document, BufferedWriter& writer, Digest64& digest,
                          std::uint64_t& section_offset) {
  const std::uint64_t old_startxref = document.startxref();
  std::vector<ClassicEntry> entries;
  entries.reserve(document.cache().changed_count() + 1);
  if (old_startxref == 0) entries.push_back({0, 65535, 0});
  HashingPassthrough hashing(digest, writer);
  WriteResult written;
  document.cache().for_each_changed_entry([&](Id id, const ObjectCache::Entry& entry) {
    if (!written) return;
    auto offset = current_offset(document, writer);
    if (!offset) {
      written = std::unexpected(std::move(offset.error()));
      return;
    }
    if (*offset > kMaxClassicOffset) {
      written = std::unexpected(platform::IoError(
          platform::IoErrorKind::Other,
          fmt::format("offset {} does not fit a cross-reference table", *offset)));
      return;
    }
    entries.push_back({id.index, id.generation, *offset});
    const Cached held{entry.frozen ? nullptr : &entry.object, entry.frozen.get()};
    written = write_object(hashing, id, held);
  });
  TRY(std::move(written));

  auto offset = current_offset(document, writer);
  if (!offset) return std::unexpected(std::move(offset.error()));
  section_offset = *offset;
  TRY(writer.write("xref\n"));
  // A table needs a subsection; an update without objects lists the head of the free list.
  if (entries.empty()) entries.push_back({0, 65535, 0});
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start + 1;
    while (end < entries.size() && entries[end].number == entries[start].number + (end - start))
      ++end;
    TRY(writer.print("{} {}\n", entries[start].number, end - start));
    for (std::size_t i = start; i < end; ++i) TRY(writer.write(classic_row(entries[i])));
    start = end;
  }

  update_file_id(document, digest);
  Dictionary& trailer = document.trailer_for_writing();
  if (old_startxref != 0) trailer.insert(Name::from_static("Prev"), count_object(old_startxref));
  trailer.insert(Name::from_static("Size"), count_object(document.next_object_number()));
  TRY(writer.write("trailer\n"));
  return render(Object(trailer), writer, 0);
}

struct StreamEntry {
  std::uint8_t type;  // 0 free, 1 offset, 2 compressed
  std::uint64_t second;
  std::uint64_t third;
};

// The entries of a cross-reference stream by Id, the last one set for an Id being the one that
// counts. Kept as a list sorted once at the end: a tree of them would take some eighty bytes an
// object, two objects a page for a stamp.
class StreamEntries {
 public:
  explicit StreamEntries(std::size_t expected) { entries_.reserve(expected); }
  void set(Id id, StreamEntry entry) { entries_.emplace_back(id, entry); }
  // Called once, after the last set and before the first find.
  void finish() {
    std::ranges::stable_sort(entries_, {}, [](const auto& pair) { return pair.first; });
    // Of equal Ids the last set is kept.
    auto kept = entries_.begin();
    for (auto at = entries_.begin(); at != entries_.end(); ++at) {
      if (at + 1 != entries_.end() && (at + 1)->first == at->first) continue;
      *kept++ = *at;
    }
    entries_.erase(kept, entries_.end());
  }
  const StreamEntry* find(Id id) const {
    const auto found =
        std::ranges::lower_bound(entries_, id, {}, [](const auto& pair) { return pair.first; });
    return found != entries_.end() && found->first == id ? &found->second : nullptr;
  }
  const std::vector<std::pair<Id, StreamEntry>>& all() const { return entries_; }

 private:
  std::vector<std::pair<Id, StreamEntry>> entries_;
};

class ObjectStreamWriter {
 public:
  ObjectStreamWriter(Document& document, BufferedWriter& writer, Digest64& digest,
                     StreamEntries& entries, std::vector<Id>& listed)
      : document_(document),
        writer_(writer),
        hashing_(digest, writer),
        entries_(entries),
        listed_(listed),
        number_(document.reserve_object_number()) {}

  WriteResult add(Id id, const Cached& object) {
    entries_.set(id, {2, number_, count_});
    header_ += fmt::format("{} {}\n", id.index, body_.size());
    StringSink rendered;
    TRY(render_cached(object, rendered));
    body_ += rendered.bytes();
    body_ += "\n";
    if (++count_ == kObjectsPerStream) return finish_stream();
    return {};
  }

  WriteResult write_plain(Id id, const Cached& object) {
    auto offset = current_offset(document_, writer_);
    if (!offset) return std::unexpected(std::move(offset.error()));
    entries_.set(id, {1, *offset, id.generation});
    return write_object(hashing_, id, object);
  }

  // Writes what is gathered; the number set aside for the next stream goes back.
  WriteResult close() {
    if (count_ > 0) TRY(finish_stream());
    document_.set_next_object_number(document_.next_object_number() - 1);
    return {};
  }

 private:
  WriteResult finish_stream() {
    const Id id{number_, 0};
    auto offset = current_offset(document_, writer_);
    if (!offset) return std::unexpected(std::move(offset.error()));
    entries_.set(id, {1, *offset, 0});
    listed_.push_back(id);
    TRY(write_object(hashing_, id, Object(build_object_stream(body_, header_, count_))));
    header_.clear();
    body_.clear();
    count_ = 0;
    number_ = document_.reserve_object_number();
    return {};
  }

  Document& document_;
  BufferedWriter& writer_;
  HashingPassthrough hashing_;
  StreamEntries& entries_;
  std::vector<Id>& listed_;
  std::uint32_t number_;
  std::string header_;
  std::string body_;
  std::uint32_t count_ = 0;
};

// The rows of a cross-reference stream for the listed objects, and the widths of their second
// and third fields.
struct XrefRows {
  std::string rows;
  std::size_t w1 = 0;
  std::size_t w2 = 0;
};
XrefRows xref_rows(const StreamEntries& entries, const std::vector<Id>& listed) {
  std::uint64_t largest_second = 0;
  std::uint64_t largest_third = 0;
  for (const auto& [id, entry] : entries.all()) {
    largest_second = std::max(largest_second, entry.second);
    largest_third = std::max(largest_third, entry.third);
  }
  XrefRows xref{{}, bytes_needed(largest_second), bytes_needed(largest_third)};
  xref.rows.reserve(listed.size() * (1 + xref.w1 + xref.w2));
  for (const Id id : listed) {
    const StreamEntry* found = entries.find(id);
    if (found == nullptr) stop_program("A listed object has no cross-reference entry.");
    xref.rows += be_bytes(found->type, 1) + be_bytes(found->second, xref.w1) +
                 be_bytes(found->third, xref.w2);
  }
  return xref;
}

// The cross-reference stream's dictionary: the trailer's entries with the stream's own.
Dictionary xref_stream_dictionary(const Document& document, std::uint64_t old_startxref,
                                  const std::vector<Id>& listed, const XrefRows& xref,
                                  std::size_t length) {
  Dictionary dictionary = document.trailer();
  Array index;
  for (const auto& [first, count] : number_runs(listed)) {
    index.push(count_object(first));
    index.push(count_object(count));
  }
  dictionary.insert(Name::from_static("Type"), Object::name("XRef"));
  dictionary.insert(Name::from_static("Size"), count_object(document.next_object_number()));
  dictionary.insert(Name::from_static("Index"), std::move(index));
  if (old_startxref != 0)
    dictionary.insert(Name::from_static("Prev"), count_object(old_startxref));
  else
    dictionary.remove("Prev");
  dictionary.insert(Name::from_static("W"),
                    Array{count_object(1), count_object(xref.w1), count_object(xref.w2)});
  dictionary.insert(Name::from_static("Filter"), Object::name("FlateDecode"));
  dictionary.remove("DecodeParms");
  dictionary.insert(Name::from_static("Length"), count_object(length));
  return dictionary;
}

WriteResult write_stream_form(Document& document, BufferedWriter& writer, std::vector<Id> ids,
                              Digest64& digest, std::uint64_t& section_offset) {
  const std::uint64_t old_startxref = document.startxref();
  // Room for each object, one stream for each kObjectsPerStream of them, the free head and the
  // cross-reference stream itself.
  StreamEntries entries(ids.size() + ids.size() / kObjectsPerStream + 3);
  std::vector<Id> listed;
  listed.reserve(ids.size() + ids.size() / kObjectsPerStream + 3);
  listed = ids;
  ObjectStreamWriter streams(document, writer, digest, entries, listed);
  for (const Id id : ids) {
    const auto found = document.cache().lookup(id);
    if (!found) stop_program("A changed object is missing from the cache.");
    const Cached object{found->object, found->frozen};
    if (id.generation == 0 && found->compressible)
      TRY(streams.add(id, object));
    else
      TRY(streams.write_plain(id, object));
  }
  TRY(streams.close());

  if (old_startxref == 0) {
    entries.set(Id{0, 65535}, {0, 0, 65535});
    listed.insert(listed.begin(), Id{0, 65535});
  }
  const Id xref_id{document.reserve_object_number(), 0};
  auto offset = current_offset(document, writer);
  if (!offset) return std::unexpected(std::move(offset.error()));
  section_offset = *offset;
  entries.set(xref_id, {1, *offset, 0});
  listed.push_back(xref_id);
  entries.finish();

  const XrefRows xref = xref_rows(entries, listed);
  auto compressed = deflate_bytes(xref.rows);
  if (!compressed) return std::unexpected(std::move(compressed.error()));
  update_file_id(document, digest);
  Dictionary dictionary =
      xref_stream_dictionary(document, old_startxref, listed, xref, compressed->size());
  return write_object(
      writer, xref_id,
      Object(Stream{std::move(dictionary), StreamSource::in_memory(std::move(*compressed))}));
}

}  // namespace

std::string be_bytes(std::uint64_t value, std::size_t width) {
  std::string out(width, '\0');
  for (std::size_t i = 0; i < width && i < 8; ++i)
    out[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> number_runs(const std::vector<Id>& ids) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const Id id : ids) {
    if (!runs.empty() && id.index == runs.back().first + runs.back().second)
      ++runs.back().second;
    else
      runs.emplace_back(id.index, 1);
  }
  return runs;
}

Stream build_object_stream(std::string_view body, std::string_view header, std::size_t count) {
  auto compressed = deflate_bytes(std::string(header) + std::string(body));
  if (!compressed) stop_program("Compressing an object stream failed.");
  Dictionary dictionary{{Name::from_static("Type"), Object::name("ObjStm")},
                        {Name::from_static("N"), count_object(count)},
                        {Name::from_static("First"), count_object(header.size())},
                        {Name::from_static("Filter"), Object::name("FlateDecode")},
                        {Name::from_static("Length"), count_object(compressed->size())}};
  return Stream{std::move(dictionary), StreamSource::in_memory(std::move(*compressed))};
}

void update_file_id(Document& document, Digest64 digest) {
  Dictionary& trailer = document.trailer_for_writing();
  const Object old_id = trailer.remove("ID").value_or(Object::null());
  StringSink rendered;
  (void)render(old_id, rendered, 0);
  digest.feed(rendered.bytes());
  const auto value = digest.finish();
  const Object new_digest = Object::hex_string(std::string(value.begin(), value.end()));

  Object first = new_digest;
  if (const Array* array = old_id.as_array();
      array && !array->empty() && (*array)[0].as_string_bytes())
    first = (*array)[0];
  trailer.insert(Name::from_static("ID"), Array{std::move(first), new_digest});
}

WriteResult write_changes(Document& document, BufferedWriter& writer) {
  document.trailer_for_writing().remove("XRefStm");
  if (document.startxref() == 0)
    TRY(writer.print("%PDF-{}.{}\n", document.version().major, document.version().minor));
  const bool classic = std::ranges::any_of(
      document.xref_sections(), [](const auto& section) { return section->is_classic(); });
  Digest64 digest;
  std::uint64_t section_offset = 0;
  if (classic) {
    TRY(write_classic(document, writer, digest, section_offset));
  } else {
    std::vector<Id> ids;
    ids.reserve(document.cache().changed_count());
    document.cache().for_each_changed_entry(
        [&](Id id, const ObjectCache::Entry&) { ids.push_back(id); });
    TRY(write_stream_form(document, writer, std::move(ids), digest, section_offset));
  }

  TRY(writer.print("\nstartxref\n{}\n%%EOF\n", section_offset));
  TRY(writer.flush());
  document.set_startxref(section_offset);
  document.cache().commit();
  document.mark_objects_saved();
  return {};
}

}  // namespace quirepdf::cos
