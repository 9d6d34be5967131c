#pragma once
// What an update journal records, as it lies in an entry of the journal file: the document's
// length before the update, its device, inode and birth, the first bytes of the update, the
// machine and boot of its writer, and how far the update got. An entry has a fixed size and is
// written in place, so that reusing it changes no length and makes no name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quirepdf::durable {

struct JournalRecord {
  bool ended = false;
  std::uint64_t length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // When the file was made (its birth time, or else its inode's generation; empty where the
  // file system tells neither, and in journals of earlier versions): a file that was given the
  // inode of a deleted one has another, and the device number may change with a remount.
  std::string born;
  // The first bytes of the update, so that the bytes behind `length` are known for its own.
  std::string opening;
  // Locks may hold only between processes of one machine, so only that machine may judge
  // its writer dead: its machine ID (see journal_machine()). Journals of earlier versions
  // recorded the host name instead, which changes with the network.
  std::string machine;
  std::string host;
  // The boot of the system that wrote it (empty in journals of earlier versions): an update
  // appended in an earlier boot may have lost its bytes with the power.
  std::string boot;
  // Appended whole, its bytes waiting in the system's cache for its writer's next sync.
  bool saved = false;
};

// The most bytes of the update's opening that a journal records.
constexpr std::size_t kJournalOpeningSize = 256;
// The size of a journal slot: a record fits with its longest opening and host name.
constexpr std::size_t kJournalSlotSize = 1024;

// The slot's bytes for `record`: its text, then NUL bytes up to kJournalSlotSize.
std::string journal_slot_bytes(const JournalRecord& record);
// The record in a slot's bytes, as this version writes it or the one before (one record to a
// file of its own); nothing for an empty, partial or foreign one.
std::optional<JournalRecord> parse_journal_slot(std::string_view bytes);
// Whether `bytes` begin as a record of a journal file that has not ended: a quick look before
// parsing it.
bool may_be_unended_slot(std::string_view bytes);
// Whether `bytes` begin as a record of a journal file that has not ended and names inode
// `inode` (on whichever device): read up to its inode, so that records of other files cost no
// parse. Whether it names the very file is the judge's to say.
bool may_be_unended_slot_of(std::string_view bytes, std::uint64_t inode);
// The record of a journal that earlier versions kept beside its document, with or without the
// update's opening; nothing for anything else.
std::optional<JournalRecord> parse_beside_journal(std::string_view bytes);

// Where the state line lies in a slot, and the bytes that turn it to begun, saved or ended in
// place.
std::uint64_t journal_state_offset();
std::string_view journal_begun_state();
std::string_view journal_saved_state();
std::string_view journal_ended_state();

// This machine, as journals record it: its machine ID, which stays with the installed system
// whatever the network calls it; where it has none, "boot-" and the boot's ID.
const std::string& journal_machine();
// Whether `machine` is one given by journal_machine() from a boot's ID.
bool is_boot_machine(std::string_view machine);
// This machine's host name, to judge the journals of earlier versions, which recorded it.
std::string journal_host();
// This boot of the system, as journals record it; empty where the system does not tell.
const std::string& journal_boot();
// The birth of the open file `fd`, as journals record it: "t" and its birth time where the file
// system keeps one, else "g" and its inode's generation; empty where it tells neither.
std::string journal_born(int fd);

}  // namespace quirepdf::durable
