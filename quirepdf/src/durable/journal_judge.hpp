#pragma once
// What to do about a journal whose update has not ended, found for a document that nobody is
// writing (its opener holds the document's write lock): cut the document back to the length
// before the update, retire the journal and leave the document as it is, or leave both.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "durable/journal_record.hpp"

namespace quirepdf::durable {

// The document as the judge sees it.
struct JournaledDocument {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string born;  // as JournalRecord::born, empty where the file system does not tell
  std::uint64_t size = 0;
  bool writable = false;
  // Up to `count` bytes at `offset`; fewer at the end or where they cannot be read.
  std::function<std::string(std::uint64_t offset, std::size_t count)> read;
};

// The machine that judges: the IDs of it and its boot, and its host name, which the journals
// of earlier versions recorded instead.
struct JudgingMachine {
  std::string machine;
  std::string boot;
  std::string host;
};

enum class JournalAction { Cut, Retire, Leave };

struct JournalVerdict {
  JournalAction action;
  std::string_view reason;
  bool operator==(const JournalVerdict&) const = default;
};

// The document is cut only when the journal names this very file (its inode, and its birth
// where the journal recorded one, else its device), the bytes behind the recorded length begin
// with the whole of the update's recorded opening (a journal that recorded none cuts nothing)
// and nowhere hold a whole update, the journal was written on this machine and the file can be
// written. A finished update is never taken back, whatever journal names it; a journal that
// cannot be told to be this machine's or another's is retired, never acted on.
JournalVerdict judge_journal(const JournalRecord& record, const JudgingMachine& judge,
                             const JournaledDocument& document);

// This machine, as it runs.
JudgingMachine this_machine();

}  // namespace quirepdf::durable
