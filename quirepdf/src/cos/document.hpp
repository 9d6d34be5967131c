#pragma once
// An open PDF file: its cross-reference sections, the newest trailer and the object cache.
// Objects are read when first asked for and handed out as copies; changes are kept in the
// cache until they are saved as an incremental update.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "durable/document_lock.hpp"
#include "cos/mutate_options.hpp"
#include "cos/object_cache.hpp"
#include "cos/read_window.hpp"
#include "cos/read_write_seek.hpp"
#include "cos/resolver.hpp"
#include "durable/update_journal.hpp"
#include "cos/stream_limits.hpp"
#include "cos/xref_section.hpp"
#include "platform/error_chain.hpp"
#include "platform/utf8.hpp"

namespace quirepdf::cos {

struct PdfVersion {
  std::uint8_t major;
  std::uint8_t minor;
};

// The objects of one load step and, for an object stream, that stream's Id.
struct LoadedObjects {
  std::vector<std::pair<Id, Object>> objects;
  std::optional<Id> from_stream;
};

class ObjectPath;

class Document final : public ObjectResolver {
 public:
  // Opens read-write, else read-only, and loads.
  static platform::Result<Document> open(const std::filesystem::path& path);
  // Reads the header, the last "startxref" and the chain of sections. The file is closed when
  // loading fails.
  static platform::Result<Document> load(std::unique_ptr<ReadWriteSeek> file,
                                         const std::filesystem::path& path);

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() override = default;

  // A copy of the object; null when the file does not have it.
  platform::Result<Object> get_object(Id id) override;
  // The same for an object asked about once, as whether each page's content is a stream or an
  // array: read at its offset, it is not kept, so that the cache does not grow by an object a
  // page. An object of an object stream is cached as get_object caches it.
  platform::Result<Object> get_object_once(Id id);
  // As get_object_once, but the arrays inside an object read at its offset are read and
  // checked without being kept: each is empty. For a caller that wants only the other values
  // of a dictionary, as the stated count of a page tree whose root lists a million kids.
  platform::Result<Object> get_object_without_arrays(Id id);
  // Reads one object at its offset, or every object of its object stream. Caches nothing.
  platform::Result<LoadedObjects> load_objects(Id id);

  // For an object that is done with until the save: a changed one is kept as the bytes it is
  // written as, an unchanged one leaves the cache (asked for again, either is read again).
  // A walk over every page so keeps far less than the pages' dictionaries.
  void settle_object(Id id);
  // Stores a new object under the next free number (generation 0) and returns the number.
  std::uint32_t add_object(Object object);
  void update_object(std::uint32_t number, std::uint16_t generation, Object object,
                     MutateOptions options);
  void set_trailer(Dictionary trailer);
  // Changes the trailer along a key path (see mutate.hpp); the trailer changes only when the
  // whole walk succeeds.
  template <class F>
  auto mutate_trailer(const ObjectPath& path, MutateOptions options, F&& action);

  bool is_encrypted() const { return trailer_.contains("Encrypt"); }
  bool has_changes() const { return cache_.has_changes() || trailer_changed_; }

  // Merges identical new objects, numbers the new objects densely from the first number after
  // those already in the file (loaded, or written by the last save), and rewrites the
  // references (the trailer's too) to match.
  void compact_new_objects();

  // Reads the raw data of every changed stream that still lies in the file into memory.
  platform::Result<void> load_streams_into_memory();
  platform::Result<void> load_stream_into_memory(Object& object);

  const std::filesystem::path& path() const { return path_; }
  const Dictionary& trailer() const { return trailer_; }
  // The trailer for the writer of an update, which changes it without marking it changed.
  Dictionary& trailer_for_writing() { return trailer_; }
  void set_path(std::filesystem::path path) {
    path_ = std::move(path);
    label_ = platform::utf8_lossy(path_.native());
  }
  const XrefSections& xref_sections() const { return xref_sections_; }
  std::uint64_t header_offset() const { return header_offset_; }
  PdfVersion version() const { return version_; }
  std::uint64_t startxref() const { return startxref_; }
  void set_startxref(std::uint64_t offset) { startxref_ = offset; }
  std::uint32_t next_object_number() const { return next_object_number_; }
  // Reserves a number for a new object that the caller stores later.
  std::uint32_t reserve_object_number();
  void set_next_object_number(std::uint32_t number) { next_object_number_ = number; }
  // Called once an update is written: every number below the next one is now in the file.
  void mark_objects_saved() { saved_object_count_ = next_object_number_; }
  bool trailer_changed() const { return trailer_changed_; }
  ObjectCache& cache() { return cache_; }
  const ObjectCache& cache() const { return cache_; }
  ReadWriteSeekBox& file() { return file_; }
  // Starts the journal's record of an update that a later save will append in place beginning
  // with `opening`, while the caller goes on to make the changes; the save then need not wait
  // for the disk. The record ends if no such save follows.
  void prepare_update_journal(std::string_view opening);
  std::optional<durable::PreparedJournal> take_prepared_journal() {
    return std::exchange(prepared_journal_, {});
  }
  // The file as this document read it when it was loaded, or as its last save left it: a
  // save appends only to that very file (none for a document without a disk file).
  const std::optional<durable::FileState>& file_state() const { return file_state_; }
  void set_file_state(std::optional<durable::FileState> state) { file_state_ = state; }
  // The bytes around the objects loaded last: a stream's data lie right after its dictionary.
  ReadWindow& read_window() { return window_; }
  // The most bytes an object stream may decode to before reading it fails (kMaxObjectStreamBytes
  // unless set otherwise).
  void set_object_stream_limit(std::uint64_t bytes) { object_stream_limit_ = bytes; }
  std::uint64_t object_stream_limit() const { return object_stream_limit_; }

 private:
  Document() = default;
  // The answer of the first section that knows the Id.
  XrefEntry effective_entry(Id id) const;
  platform::Result<LoadedObjects> load_from_offset(Id id, std::uint64_t offset,
                                                   bool keep_arrays = true);
  platform::Result<LoadedObjects> load_from_object_stream(Id id, std::uint32_t stream_number);

  std::filesystem::path path_;
  std::string label_;  // the path as shown in messages and logs (valid UTF-8)
  XrefSections xref_sections_;
  std::uint64_t header_offset_ = 0;
  PdfVersion version_{1, 4};
  ReadWriteSeekBox file_;
  ReadWindow window_;  // around the objects loaded last
  std::optional<durable::PreparedJournal> prepared_journal_;
  std::optional<durable::FileState> file_state_;
  std::uint64_t startxref_ = 0;
  Dictionary trailer_;
  ObjectCache cache_;
  std::uint32_t next_object_number_ = 1;
  // Numbers below this one are in the file; compaction renumbers only those above.
  std::uint32_t saved_object_count_ = 1;
  bool trailer_changed_ = false;
  // Object streams being read right now: a stream met again is a cycle.
  std::vector<std::uint32_t> streams_being_read_;
  std::uint64_t object_stream_limit_ = kMaxObjectStreamBytes;
};

}  // namespace quirepdf::cos
