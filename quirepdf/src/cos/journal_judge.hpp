#pragma once
// What to do about a journal whose update has not ended, found for a document that nobody is
// writing (its opener holds the document's write lock): cut the document back to the length
// before the update, retire the journal and leave the document as it is, or leave both.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cos/journal_record.hpp"

namespace quirepdf::cos {

// The document as the judge sees it.
struct JournaledDocument {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  bool writable = false;
  // Up to `count` bytes at `offset`; fewer at the end or where they cannot be read.
  std::function<std::string(std::uint64_t offset, std::size_t count)> read;
};

enum class JournalAction { Cut, Retire, Leave };

struct JournalVerdict {
  JournalAction action;
  std::string_view reason;
  bool operator==(const JournalVerdict&) const = default;
};

// The document is cut only when the journal was written on `host` (this machine) for this very
// file (device and inode), the file can be written, the bytes behind the recorded length begin
// as the journal's update began (a journal that recorded no opening cuts nothing), and nowhere
// hold a whole update: a finished update is never
// taken back, whatever journal names it.
JournalVerdict judge_journal(const JournalRecord& record, std::string_view host,
                             const JournaledDocument& document);

}  // namespace quirepdf::cos
