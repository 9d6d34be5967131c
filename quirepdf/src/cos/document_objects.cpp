// Reading objects: at their offsets and out of object streams, through the cache.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "buffered_reader.hpp"
#include "cos/damaged_places.hpp"
#include "cos/document.hpp"
#include "cos/filter_chain.hpp"
#include "cos/listed_objects_check.hpp"
#include "cos/parser.hpp"
#include "cos/stream_data.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::doc";
// Object streams whose /Length or /Filter lie in further object streams nest the reading;
// a deeper chain than this is refused rather than exhausting the stack.
constexpr std::size_t kMaxObjectStreamNesting = 16;

// Ends the reading of one object stream, also on failure.
class ReadingStream {
 public:
  ReadingStream(std::vector<std::uint32_t>& reading, std::uint32_t number) : reading_(reading) {
    reading_.push_back(number);
  }
  ~ReadingStream() { reading_.pop_back(); }
  ReadingStream(const ReadingStream&) = delete;
  ReadingStream& operator=(const ReadingStream&) = delete;

 private:
  std::vector<std::uint32_t>& reading_;
};

// The objects of an object stream's decoded data, its header's numbers and offsets first. A
// decoding error ends the data; the objects read before it are kept.
platform::Result<Array> parse_object_stream(Document& document, const Stream& stream,
                                            Id stream_id) {
  // Everything the stream's dictionary refers to is fetched before the file is taken.
  const std::uint64_t length = stream_length(stream, document);
  auto chain = filter_chain(document, stream.dictionary);
  if (!chain) return std::unexpected(std::move(chain.error()));

  TakenFile file(document.file(), "load_objects()::Compressed");
  BufferedReader reader(*file);
  const std::uint64_t limit = document.object_stream_limit();
  StreamDecoder decoded(stream, reader, length);
  if (auto opened = decoded.open(*chain, limit); !opened)
    return std::unexpected(std::move(opened.error()));
  ParseState state(decoded, "object stream " + stream_id.text());
  Array objects = parse_objects_until_failure(state);
  // Cut short, the stream would pair the wrong numbers with the wrong objects.
  if (decoded.exceeded())
    return platform::fail(stream_too_large("object stream", stream_id, limit));
  return objects;
}

// The objects after an object stream's header, each with the number the header gives it.
platform::Result<LoadedObjects> pair_with_numbers(Array objects, Id stream_id,
                                                  const Object& stream_object) {
  const std::size_t total = objects.size();
  const std::size_t pairs = total / 3;
  // The objects that the parse kept are refused with the request, and their list of numbers
  // and the list handed on must fit beside them.
  if (!platform::request_memory_allows(pairs * sizeof(Id) +
                                       (total - 2 * pairs) * sizeof(std::pair<Id, Object>)))
    return platform::fail(platform::request_memory_error());
  if (total % 3 != 0)
    LOG_WARN(kTarget, "header size doesn't match object count in {}",
             display_rendered(stream_object));
  std::vector<Id> ids;
  for (std::size_t i = 0; i < pairs; ++i) {
    const Object& first = objects[2 * i];
    if (const auto object_number = first.as_number())
      ids.push_back(Id{platform::saturating_cast<std::uint32_t>(*object_number), 0});
    else
      LOG_WARN(kTarget, "invalid object number {} in {}", display_rendered(first),
               display_rendered(stream_object));
  }
  LoadedObjects loaded{{}, stream_id};
  const std::size_t count = std::min(ids.size(), total - 2 * pairs);
  for (std::size_t k = 0; k < count; ++k)
    loaded.objects.emplace_back(ids[k], std::move(objects[2 * pairs + k]));
  return loaded;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes != 0 && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  return fmt::format("{} bytes", bytes);
}

platform::IoError stream_too_large(std::string_view kind, Id id, std::uint64_t limit) {
  return platform::IoError(
      platform::IoErrorKind::InvalidData,
      fmt::format("the {} {} is larger than {}", kind, id.text(), size_text(limit)));
}

XrefEntry Document::effective_entry(Id id) const {
  for (const auto& section : xref_sections_) {
    XrefEntry entry = section->lookup(id);
    if (!entry.is_not_present()) return entry;
  }
  return {XrefEntry::NotPresent{}};
}

platform::Result<Object> Document::get_object(Id id) {
  if (const ObjectCache::Entry* entry = cache_.find(id)) return entry->object;
  auto loaded = load_objects(id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));

  std::optional<Object> requested;
  for (std::size_t i = 0; i < loaded->objects.size(); ++i) {
    auto& [loaded_id, object] = loaded->objects[i];
    if (loaded->from_stream) {
      const XrefEntry entry = effective_entry(loaded_id);
      const auto* compressed = entry.compressed();
      const bool in_place = compressed != nullptr &&
                            compressed->stream_number == loaded->from_stream->index &&
                            compressed->index == i;
      if (!in_place || cache_.find(loaded_id) != nullptr) continue;
    }
    // A lone object cannot be replaced in the cache by a later one: it needs no spare copy.
    if (loaded_id == id && loaded->objects.size() > 1) requested = object;
    // A changed object of the same number under another generation stays as it is.
    if (cache_.is_changed(loaded_id.index)) {
      if (loaded_id == id && !requested) requested = std::move(object);
      continue;
    }
    cache_.insert(loaded_id, std::move(object), false);
    // The objects of one object stream are cached together: each entry takes memory of its own.
    if (platform::request_memory_exceeded())
      return platform::fail(platform::request_memory_error());
  }
  if (const ObjectCache::Entry* entry = cache_.find(id)) return entry->object;
  return requested ? std::move(*requested) : Object();
}

platform::Result<Object> Document::get_object_once(Id id) {
  if (const ObjectCache::Entry* entry = cache_.find(id)) return entry->object;
  const XrefEntry entry = effective_entry(id);
  const auto* offset = entry.offset();
  if (offset == nullptr || cache_.is_changed(id.index)) return get_object(id);
  auto loaded = load_from_offset(id, offset->offset);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::move(loaded->objects.front().second);
}

platform::Result<Object> Document::get_object_without_arrays(Id id) {
  if (const ObjectCache::Entry* entry = cache_.find(id)) return entry->object;
  const XrefEntry entry = effective_entry(id);
  const auto* offset = entry.offset();
  if (offset == nullptr || cache_.is_changed(id.index)) return get_object(id);
  auto loaded = load_from_offset(id, offset->offset, false);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::move(loaded->objects.front().second);
}

platform::Result<LoadedObjects> Document::load_objects(Id id) {
  const XrefEntry entry = effective_entry(id);
  if (const auto* offset = entry.offset()) return load_from_offset(id, offset->offset);
  if (const auto* compressed = entry.compressed())
    return load_from_object_stream(id, compressed->stream_number);
  if (const auto* malformed = entry.malformed())
    return platform::fail(malformed_entry(id.index, malformed->row()));
  return LoadedObjects{{{id, Object()}}, std::nullopt};
}

platform::Result<LoadedObjects> Document::load_from_offset(Id id, std::uint64_t offset,
                                                           bool keep_arrays) {
  TakenFile file(file_, "load_objects()::Offset");
  WindowReader reader(window_, file_, *file);
  const std::uint64_t position = platform::saturating_add(header_offset_, offset);
  if (auto moved = reader.seek_to(position); !moved)
    return platform::fail(std::move(moved.error()));
  ParseResult<IndirectObject> parsed = [&] {
    ParseState state = ParseState::reading_ahead(reader, label_);
    if (!keep_arrays) state.skim_arrays();
    return parse_indirect_object(state);
  }();
  // Something else than this object's header at its place: refused by name where the bytes
  // there are lost or another object's, rather than read as whatever follows.
  if (!parsed || parsed->id.index != id.index) {
    if (auto there = check_object_place(reader, position, id, offset, label_); !there)
      return std::unexpected(std::move(there.error()));
  }
  if (!parsed) return platform::fail(std::move(parsed.error()));
  // Built in place: a list initializer would copy the object, as its elements are constant.
  LoadedObjects loaded;
  loaded.objects.emplace_back(id, std::move(parsed->object));
  return loaded;
}

platform::Result<LoadedObjects> Document::load_from_object_stream(Id id, std::uint32_t number) {
  const Id stream_id{number, 0};
  // The stream holding compressed objects must itself lie at an offset; this also ends any
  // chain of object streams that names itself.
  const bool nested = effective_entry(stream_id).compressed() != nullptr ||
                      std::ranges::find(streams_being_read_, number) != streams_being_read_.end() ||
                      streams_being_read_.size() >= kMaxObjectStreamNesting;
  if (nested) {
    LOG_WARN(kTarget, "compressed objects cannot be nested. {} {}", id.text(), stream_id.text());
    return platform::fail(platform::IoError::invalid_input());
  }
  ReadingStream reading(streams_being_read_, number);

  auto container = load_objects(stream_id);
  if (!container) return std::unexpected(std::move(container.error()));
  Object& stream_object = container->objects.front().second;
  Stream* stream = stream_object.as_stream();
  if (stream == nullptr) {
    LOG_WARN(kTarget, "expect object {} to be a stream", stream_id.text());
    return platform::fail(platform::IoError::invalid_input());
  }

  auto objects = parse_object_stream(*this, *stream, stream_id);
  if (!objects) return std::unexpected(std::move(objects.error()));
  return pair_with_numbers(std::move(*objects), stream_id, stream_object);
}

std::uint32_t Document::reserve_object_number() {
  // Loading refuses files whose numbers reach above kMaxObjectNumber, so no request can use
  // up the numbers left: this cannot be reached from any input.
  if (next_object_number_ == std::numeric_limits<std::uint32_t>::max())
    stop_program("No object number is left for a new object.");
  return next_object_number_++;
}

std::uint32_t Document::add_object(Object object) {
  const std::uint32_t number = reserve_object_number();
  cache_.insert(Id{number, 0}, std::move(object), true);
  return number;
}

void Document::update_object(std::uint32_t number, std::uint16_t generation, Object object,
                             MutateOptions options) {
  const Id id{number, generation};
  if (const ObjectCache::Entry* entry = cache_.find(id)) {
    if (entry->object.eq(object)) return;
    if (options.keep_first && cache_.is_changed(number)) {
      LOG_DEBUG(
          kTarget,
          "Ignoring second attempt to update {} with {}.  Keeping the value first updated: {}.",
          id.text(), display_rendered(object), display_rendered(entry->object));
      return;
    }
  } else if (number < saved_object_count_ && object.as_dictionary() != nullptr &&
             !cache_.is_changed(number)) {
    // A page walk settles the nodes it leaves, and a walk within a walk (for the pages that
    // share their contents) settles the outer walk's nodes before it puts them back: a node
    // put back as the file holds it stays unchanged.
    if (auto held = get_object(id); held && held->eq(object)) return;
  }
  cache_.insert(id, std::move(object), true);
}

// Only an object of the file is frozen: new objects are compared with each other when they are
// compacted, which needs them whole.
void Document::settle_object(Id id) {
  if (id.index < saved_object_count_) cache_.freeze_changed(id);
  cache_.erase_clean(id);
}

void Document::set_trailer(Dictionary trailer) {
  if (!(trailer == trailer_)) trailer_changed_ = true;
  trailer_ = std::move(trailer);
}

// The streams are read where they are in the cache: a stamp adds a changed stream to every
// page, and taking them all out and back would cost a copy and a new entry each. Loading a
// /Length meanwhile never replaces a changed entry (get_object keeps changed numbers).
platform::Result<void> Document::load_streams_into_memory() {
  std::vector<Id> in_file;
  // A frozen object is never a stream.
  cache_.for_each_changed_entry([&](Id id, const ObjectCache::Entry& entry) {
    if (const Stream* stream = entry.object.as_stream();
        stream != nullptr && stream->source.is_file())
      in_file.push_back(id);
  });
  for (const Id id : in_file) {
    Object* object = cache_.changed_object(id);
    if (object == nullptr) continue;
    if (auto loaded = load_stream_into_memory(*object); !loaded) return loaded;
  }
  return {};
}

platform::Result<void> Document::load_stream_into_memory(Object& object) {
  Stream* stream = object.as_stream();
  if (stream == nullptr || !stream->source.is_file()) return {};
  const std::uint64_t length = stream_length(*stream, *this);
  TakenFile file(file_, "load_stream_into_memory");
  BufferedReader reader(*file);
  if (auto read = read_into_memory(stream->source, reader, length); !read)
    return platform::fail(std::move(read.error()));
  return {};
}

}  // namespace quirepdf::cos
