// Each rule of the judge of a journal alone: a record against a document's bytes and identity.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "durable/journal_judge.hpp"
#include "durable/journal_record.hpp"

namespace quirepdf::durable {
namespace {

// The document as it stood before the update. The record's default length is this string's size,
// so every byte after it counts as the update.
constexpr std::string_view kBefore = "%PDF-1.4\n1 0 obj <<>> endobj\nstartxref\n9\n%%EOF\n";
// An incremental update appended to kBefore. Its first twelve bytes equal the default opening in
// begun, so a tail of at least that many bytes can be matched against the record.
constexpr std::string_view kUpdate =
    "\n%marker\n2 0 obj (stamp) endobj\nxref\n0 1\ntrailer <<>>\nstartxref\n60\n%%EOF\n";

// The judge's own machine ID and boot ID. The third value is the host name that
// begun_by_host("here", ...) matches in the cases below.
const JudgingMachine kHere{"5e1f0c9d2b7a4e3f8a6c1d0b9e8f7a6c", "boot-of-here", "here"};

// Builds a record of an update that was begun but not ended on this machine and boot. It names the
// file that holding builds: device 7, inode 42 and the same birth. Length and opening default to
// an update that starts right after kBefore.
JournalRecord begun(std::uint64_t length = kBefore.size(), std::string opening = "\n%marker\n2 0") {
  return {.length = length,
          .device = 7,
          .inode = 42,
          .born = "t1700000000.123456789",
          .opening = std::move(opening),
          .machine = kHere.machine,
          .host = {},
          .boot = kHere.boot,
          .saved = false};
}

// A record as the version before wrote it: the writer's host name, no machine, no birth.
JournalRecord begun_by_host(std::string host, std::string boot) {
  JournalRecord record = begun();
  // With no birth and no machine ID, the judge has only host, boot and device to go on; the cases
  // below show that a changed device then retires the record.
  record.born.clear();
  record.machine.clear();
  record.host = std::move(host);
  record.boot = std::move(boot);
  return record;
}

// The bytes live behind a shared pointer captured by the reader, so every copy made through with
// reads the same bytes. A read at or past the end yields an empty string, and substr clips a count
// that runs past it.
JournaledDocument holding(std::string bytes, bool writable = true) {
  auto shared = std::make_shared<std::string>(std::move(bytes));
  return {7,
          42,
          "t1700000000.123456789",
          shared->size(),
          writable,
          [shared](std::uint64_t offset, std::size_t count) {
            return offset >= shared->size() ? std::string() : shared->substr(offset, count);
          }};
}

// Takes the document by value and returns the changed copy, so a case can alter one field of
// holding's result inline.
JournaledDocument with(JournaledDocument document,
                       const std::function<void(JournaledDocument&)>& change) {
  change(document);
  return document;
}

TEST(JournalJudge, CutsOnlyATornUpdateOfItsOwnFileAndRetiresOrLeavesTheRest) {
  using enum JournalAction;
  const std::string before(kBefore);
  // Thirty bytes of the update are more than the 12-byte opening, so the opening matches, but the
  // update's xref, trailer and %%EOF are missing.
  const std::string torn = before + std::string(kUpdate.substr(0, 30));
  const std::string whole = before + std::string(kUpdate);
  struct Case {
    const char* name;
    JournalRecord record;
    JournaledDocument document;
    JournalAction expected;
  };
  auto ended = begun();
  ended.ended = true;
  auto elsewhere = begun();
  // Another machine's unended update is left alone, yet the same record is retired once its update
  // is whole.
  elsewhere.machine = "0123456789abcdef0123456789abcdef";
  auto unborn = begun();
  unborn.born.clear();
  auto earlier_boot = begun();
  earlier_boot.machine = "boot-of-an-earlier-boot";
  JudgingMachine without_id = kHere;
  // A machine with no ID of its own is named by "boot-" followed by its boot ID; this_boot below
  // records that same string.
  without_id.machine = "boot-" + without_id.boot;
  // Device 8 against the recorded 7. With a recorded birth, the torn update is still cut; without
  // one, it is retired.
  const auto remounted = [](JournaledDocument& d) { d.device = 8; };
  const Case cases[] = {
      {"a torn update", begun(), holding(torn), Cut},
      {"a torn update on a file system that came back under another device number", begun(),
       with(holding(torn), remounted), Cut},
      {"a torn update shorter than the recorded opening", begun(), holding(before + "\n%mar"),
       Retire},
      {"an update that ended", ended, holding(torn), Retire},
      {"begun on another machine", elsewhere, holding(torn), Leave},
      {"another inode", begun(), with(holding(torn), [](auto& d) { d.inode = 43; }), Retire},
      {"a new file given the inode of the deleted one", begun(),
       with(holding(torn), [](auto& d) { d.born = "t1700000999.000000001"; }), Retire},
      {"a file whose birth cannot be told now", begun(),
       with(holding(torn), [](auto& d) { d.born.clear(); }), Retire},
      {"no birth recorded, the same device", unborn, holding(torn), Cut},
      {"no birth recorded, another device", unborn, with(holding(torn), remounted), Retire},
      {"the version before, this host name", begun_by_host("here", "boot-of-before"), holding(torn),
       Cut},
      {"the version before, this boot under another host name",
       begun_by_host("laptop-at-home", kHere.boot), holding(torn), Cut},
      {"the version before, another host name and boot",
       begun_by_host("laptop-at-home", "boot-of-before"), holding(torn), Retire},
      {"the version before, another device", begun_by_host("here", kHere.boot),
       with(holding(torn), remounted), Retire},
      {"a file that may not be written", begun(), holding(torn, false), Leave},
      {"a document shorter than the recorded length", begun(), holding(before.substr(0, 20)),
       Retire},
      {"an update that never reached the document", begun(), holding(before), Retire},
      {"other bytes behind the length", begun(), holding(before + "% a note\n"), Retire},
      {"a whole update", begun(), holding(whole), Retire},
      {"a whole update of another machine", elsewhere, holding(whole), Retire},
      {"a whole update, then a comment and NUL padding", begun(),
       holding(whole + "% written by another tool\n" + std::string(64, '\0')), Retire},
      {"a whole update, then torn bytes of a later one", begun(),
       holding(whole + std::string(kUpdate.substr(0, 30))), Retire},
      {"a whole update far behind the start of a long tail", begun(),
       holding(before + "\n%marker\n2 0 obj (" + std::string(200'000, 'x') + ") endobj" +
               "\nstartxref\n60\n%%EOF\n" + std::string(kUpdate.substr(0, 30))),
       Retire},
      {"a long torn update", begun(),
       holding(before + "\n%marker\n2 0 obj (" + std::string(200'000, 'x')), Cut},
  };
  // SCOPED_TRACE names each case, and the verdict's reason is printed on a mismatch; the reason
  // must be non-empty for every action.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const JournalVerdict verdict = judge_journal(test.record, kHere, test.document);
    EXPECT_EQ(verdict.action, test.expected) << verdict.reason;
    EXPECT_FALSE(verdict.reason.empty());
  }

  // Without a machine ID, a boot's ID stands for the machine: a record of another boot may be
  // this machine's or another's, and is neither cut nor left to refuse every save.
  EXPECT_EQ(judge_journal(earlier_boot, without_id, holding(torn)).action, Retire);
  // The record's machine equals the boot-derived name of this boot, so it counts as this machine's
  // and is cut.
  auto this_boot = begun();
  this_boot.machine = without_id.machine;
  EXPECT_EQ(judge_journal(this_boot, without_id, holding(torn)).action, Cut);
}

TEST(JournalRecord, ASlotReadsBackAsWrittenAndNothingElseReadsAsOne) {
  // An opening holding a NUL, a 0xFF byte, a newline and a percent sign checks that arbitrary
  // bytes survive the round trip.
  JournalRecord record = begun(123456, std::string("\0\xff\n%", 4));
  const std::string slot = journal_slot_bytes(record);
  // Every slot has the same fixed size, whatever the record holds.
  EXPECT_EQ(slot.size(), kJournalSlotSize);
  const auto read = parse_journal_slot(slot);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->length, 123456u);
  EXPECT_EQ(read->opening, record.opening);
  EXPECT_EQ(read->born, record.born);
  EXPECT_EQ(read->machine, record.machine);
  EXPECT_EQ(read->boot, record.boot);
  EXPECT_FALSE(read->ended);
  // A begun slot is found for its own inode, 42 from begun, and not for any other.
  EXPECT_TRUE(may_be_unended_slot_of(slot, 42));
  EXPECT_FALSE(may_be_unended_slot_of(slot, 43));

  // Ended in place, as its writer ends it.
  std::string ended = slot;
  // Only the state bytes at journal_state_offset are overwritten, so the slot keeps its size and
  // every other field.
  ended.replace(journal_state_offset(), journal_ended_state().size(), journal_ended_state());
  ASSERT_TRUE(parse_journal_slot(ended).has_value());
  EXPECT_TRUE(parse_journal_slot(ended)->ended);
  EXPECT_FALSE(may_be_unended_slot_of(ended, 42));

  // The longest record still fits its slot.
  JournalRecord longest = record;
  // Every field is at its widest: an opening of kJournalOpeningSize bytes, a birth with the most
  // negative 64-bit seconds and nine fraction digits, 36-character IDs, and every number at the
  // 64-bit maximum.
  longest.opening = std::string(kJournalOpeningSize, '\xff');
  longest.born = "t-9223372036854775808.999999999";
  longest.machine = "boot-" + std::string(36, 'f');
  longest.boot = std::string(36, 'f');
  longest.length = longest.device = longest.inode = ~std::uint64_t{0};
  const auto longest_read = parse_journal_slot(journal_slot_bytes(longest));
  ASSERT_TRUE(longest_read.has_value());
  EXPECT_EQ(longest_read->opening, longest.opening);
  EXPECT_EQ(longest_read->boot, longest.boot);

  // None of these parse: an empty string, a full slot of NULs, the first 60 bytes of a good slot,
  // a good slot whose 26-byte header line names version 2, and an opening whose first two hex
  // digits become "zz".
  for (const std::string& broken :
       {std::string(), std::string(kJournalSlotSize, '\0'), slot.substr(0, 60),
        std::string("quirepdf update journal 2\n") + slot.substr(26),
        std::string(slot).replace(slot.find("opening ") + 8, 2, "zz")})
    EXPECT_FALSE(parse_journal_slot(broken).has_value()) << broken.substr(0, 80);
}

// Entries that the version before left in the journal files are still read, with its writer's
// host name and without a birth, and found for their file.
TEST(JournalRecord, AnEntryOfTheVersionBeforeIsRead) {
  // A version 4 entry with host and boot lines but no machine or born line. The opening is written
  // in hex, so 0a25 reads back as a newline and a percent sign.
  const std::string entry =
      "quirepdf update journal 4\nstate begun\nlength 9\ndevice 7\ninode 42\nopening 0a25\n"
      "host laptop\nboot 5904adfd-4a77-4cf5-a0ad-05f7396c8ba1\n";
  // Padded with NULs to kJournalSlotSize bytes.
  const auto read = parse_journal_slot(entry + std::string(kJournalSlotSize - entry.size(), '\0'));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->host, "laptop");
  EXPECT_EQ(read->opening, "\n%");
  EXPECT_EQ(read->boot, "5904adfd-4a77-4cf5-a0ad-05f7396c8ba1");
  EXPECT_TRUE(read->machine.empty());
  EXPECT_TRUE(read->born.empty());
  // The unpadded entry is still recognised as a begun record for inode 42.
  EXPECT_TRUE(may_be_unended_slot_of(entry, 42));
}

}  // namespace
}  // namespace quirepdf::durable
