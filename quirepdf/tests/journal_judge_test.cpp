// Each rule of the judge of a journal alone: a record against a document's bytes and identity.
#include <gtest/gtest.h>

#include "cos/journal_judge.hpp"
#include "cos/journal_record.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::string_view kBefore = "%PDF-1.4\n1 0 obj <<>> endobj\nstartxref\n9\n%%EOF\n";
constexpr std::string_view kUpdate =
    "\n%marker\n2 0 obj (stamp) endobj\nxref\n0 1\ntrailer <<>>\nstartxref\n60\n%%EOF\n";

JournalRecord begun(std::uint64_t length = kBefore.size(), std::string opening = "\n%marker\n2 0") {
  return {false, length, 7, 42, std::move(opening), "here", "", false};
}

JournaledDocument holding(std::string bytes, bool writable = true) {
  auto shared = std::make_shared<std::string>(std::move(bytes));
  return {7, 42, shared->size(), writable, [shared](std::uint64_t offset, std::size_t count) {
            return offset >= shared->size() ? std::string() : shared->substr(offset, count);
          }};
}

TEST(JournalJudge, CutsOnlyATornUpdateOfItsOwnFileAndRetiresOrLeavesTheRest) {
  using enum JournalAction;
  const std::string before(kBefore);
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
  elsewhere.host = "another-machine";
  auto other_inode = holding(torn);
  other_inode.inode = 43;
  const Case cases[] = {
      {"a torn update", begun(), holding(torn), Cut},
      {"a torn update shorter than the recorded opening", begun(), holding(before + "\n%mar"), Cut},
      {"an update that ended", ended, holding(torn), Retire},
      {"begun on another machine", elsewhere, holding(torn), Leave},
      {"another file at the name", begun(), other_inode, Retire},
      {"a file that may not be written", begun(), holding(torn, false), Leave},
      {"a document shorter than the recorded length", begun(), holding(before.substr(0, 20)),
       Retire},
      {"an update that never reached the document", begun(), holding(before), Retire},
      {"other bytes behind the length", begun(), holding(before + "% a note\n"), Retire},
      {"a whole update", begun(), holding(whole), Retire},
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
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const JournalVerdict verdict = judge_journal(test.record, "here", test.document);
    EXPECT_EQ(verdict.action, test.expected) << verdict.reason;
    EXPECT_FALSE(verdict.reason.empty());
  }
}

TEST(JournalRecord, ASlotReadsBackAsWrittenAndNothingElseReadsAsOne) {
  JournalRecord record = begun(123456, std::string("\0\xff\n%", 4));
  const std::string slot = journal_slot_bytes(record);
  EXPECT_EQ(slot.size(), kJournalSlotSize);
  const auto read = parse_journal_slot(slot);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->length, 123456u);
  EXPECT_EQ(read->opening, record.opening);
  EXPECT_EQ(read->host, "here");
  EXPECT_FALSE(read->ended);

  // Ended in place, as its writer ends it.
  std::string ended = slot;
  ended.replace(journal_state_offset(), journal_ended_state().size(), journal_ended_state());
  ASSERT_TRUE(parse_journal_slot(ended).has_value());
  EXPECT_TRUE(parse_journal_slot(ended)->ended);

  for (const std::string& broken :
       {std::string(), std::string(kJournalSlotSize, '\0'), slot.substr(0, 60),
        std::string("quirepdf update journal 2\n") + slot.substr(26),
        std::string(slot).replace(slot.find("opening ") + 8, 2, "zz")})
    EXPECT_FALSE(parse_journal_slot(broken).has_value()) << broken.substr(0, 80);
}

}  // namespace
}  // namespace quirepdf::cos
