#pragma once
// What an update journal records, as it lies in a journal slot: the document's length before
// the update, its device and inode, the first bytes of the update, the machine of its writer,
// and whether the update has ended. A slot has a fixed size and is written in place, so that
// reusing it changes no length and makes no name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quirepdf::cos {

struct JournalRecord {
  bool ended = false;
  std::uint64_t length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The first bytes of the update, so that the bytes behind `length` are known for its own.
  std::string opening;
  // Locks may hold only between processes of one machine, so only that machine may judge
  // its writer dead.
  std::string host;
};

// The most bytes of the update's opening that a journal records.
constexpr std::size_t kJournalOpeningSize = 256;
// The size of a journal slot: a record fits with its longest opening and host name.
constexpr std::size_t kJournalSlotSize = 1024;

// The slot's bytes for `record`: its text, then NUL bytes up to kJournalSlotSize.
std::string journal_slot_bytes(const JournalRecord& record);
// The record in a slot's bytes; nothing for an empty, partial or foreign one.
std::optional<JournalRecord> parse_journal_slot(std::string_view bytes);

// Where the state line lies in a slot, and the bytes that turn it to ended in place.
std::uint64_t journal_state_offset();
std::string_view journal_ended_state();

// This machine's name, as journals record it.
std::string journal_host();

}  // namespace quirepdf::cos
