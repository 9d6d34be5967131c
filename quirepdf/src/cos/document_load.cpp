// Opening a document: header, last "startxref" and the chain of cross-reference sections.
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "buffered_reader.hpp"
#include "cos/damaged_places.hpp"
#include "cos/document.hpp"
#include "cos/parser.hpp"
#include "cos/startxref.hpp"
#include "durable/update_journal.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::doc";

// The cross-reference sections of a file, newest first, and the newest one's trailer.
struct SectionChain {
  XrefSections sections;
  Dictionary trailer;
};

// Sections newest first: each one's /XRefStm before its /Prev, depth first. An offset read
// before is not read again, so a chain that loops back ends.
platform::Result<SectionChain> read_section_chain(BufferedReader& reader, const ReadWriteSeek& file,
                                                  std::uint64_t header_offset,
                                                  std::uint64_t startxref,
                                                  const std::string& label) {
  NullResolver no_objects;
  const platform::File* disk = file.disk_file();
  const std::uint64_t held = disk != nullptr ? disk->bytes_held() : 0;
  SectionChain chain;
  std::set<std::uint64_t> read_offsets;
  std::vector<std::uint64_t> pending{startxref};
  bool newest = true;
  while (!pending.empty()) {
    const std::uint64_t offset = pending.back();
    pending.pop_back();
    if (!read_offsets.insert(offset).second) {
      LOG_WARN(kTarget, "{}: cross-reference section at {} was read before; not read again", label,
               offset);
      continue;
    }
    const std::uint64_t position = platform::saturating_add(header_offset, offset);
    if (auto moved = reader.seek_to(position); !moved)
      return platform::fail(std::move(moved.error()));
    if (auto there = check_section_place(reader, position, offset, label); !there)
      return std::unexpected(std::move(there.error()));
    auto loaded = read_xref_section(reader, label, no_objects, held);
    if (!loaded)
      return platform::fail(std::move(loaded.error()),
                            fmt::format("failed to read the cross-reference section at offset "
                                        "{} of {}",
                                        position, label));
    chain.sections.push_back(std::move(loaded->section));
    // Sections read from many offsets may each hold the same large table.
    if (platform::request_memory_exceeded())
      return platform::fail(
          platform::request_memory_error(),
          fmt::format("failed to read the cross-reference sections of {}", label));
    if (const auto prev = trailer_prev(loaded->trailer)) pending.push_back(*prev);
    if (const auto stream = trailer_offset(loaded->trailer, "XRefStm")) pending.push_back(*stream);
    if (newest) chain.trailer = std::move(loaded->trailer);
    newest = false;
  }
  return chain;
}

// The number after the highest one the sections list. Beyond the highest number a file may
// use, the numbers are damage, not objects; below it, far more numbers are left than any
// request can add objects.
platform::Result<std::uint32_t> number_after_listed(const XrefSections& sections,
                                                    const std::string& label) {
  const std::uint32_t highest = highest_object_number(sections);
  if (highest > kMaxObjectNumber)
    return platform::fail(platform::IoError(
        platform::IoErrorKind::InvalidData,
        fmt::format("the cross-reference data of {} list object number {}, beyond the highest "
                    "a PDF file may use ({})",
                    label, highest, kMaxObjectNumber)));
  return highest + 1;
}

}  // namespace

platform::Result<Document> Document::open(const std::filesystem::path& path) {
  auto file = platform::File::open_document(path);
  if (!file) return platform::fail(std::move(file.error()));
  // An update that a killed writer left half appended would make the file unreadable.
  durable::recover_interrupted_update(path, *file);
  return load(std::make_unique<FileReadWriteSeek>(std::move(*file)), path);
}

void Document::prepare_update_journal(std::string_view opening) {
  TakenFile file(file_, "prepare_update_journal()");
  if (const platform::File* disk = file->disk_file())
    prepared_journal_ = durable::PreparedJournal::begin(*disk, opening);
}

platform::Result<Document> Document::load(std::unique_ptr<ReadWriteSeek> file,
                                          const std::filesystem::path& path) {
  Document document;
  document.path_ = path;
  document.label_ = platform::utf8_lossy(path.native());
  // Read before any byte is: a change while the document is read also stops its save.
  if (const platform::File* disk = file->disk_file())
    if (auto state = durable::state_of(*disk)) document.file_state_ = *state;
  BufferedReader reader(*file);

  if (auto moved = reader.seek_to(0); !moved) return platform::fail(std::move(moved.error()));
  if (const auto header = detect_header(reader)) {
    document.header_offset_ = header->offset;
    document.version_ = {header->major, header->minor};
  }

  auto startxref = read_startxref(*file, reader, document.label_);
  if (!startxref) return std::unexpected(std::move(startxref.error()));
  document.startxref_ = startxref->value;
  if (auto size = file->seek(ReadWriteSeek::SeekFrom::End, 0); !size) {
    return platform::fail(std::move(size.error()));
  } else if (auto whole =
                 check_zeroed_end(reader, startxref->keyword_offset, *size, document.label_);
             !whole) {
    return std::unexpected(std::move(whole.error()));
  }

  auto chain =
      read_section_chain(reader, *file, document.header_offset_, startxref->value, document.label_);
  if (!chain) return std::unexpected(std::move(chain.error()));
  document.xref_sections_ = std::move(chain->sections);
  document.trailer_ = std::move(chain->trailer);
  repair_off_by_one(document.xref_sections_);
  auto next_number = number_after_listed(document.xref_sections_, document.label_);
  if (!next_number) return std::unexpected(std::move(next_number.error()));
  document.next_object_number_ = *next_number;
  document.saved_object_count_ = document.next_object_number_;
  document.file_ = ReadWriteSeekBox(std::move(file));
  return document;
}

}  // namespace quirepdf::cos
