/*
 * Tests for XRefTable, the per-object table of offset, generation and status. Set grows the table
 * to cover the number, leaving gaps UNKNOWN, and Get throws past the end. Write drives an
 * XRefTableWriter: one BeginTable, then a subsection for each run of known entries.
 * RecordingTableWriter turns those calls into strings so their order can be compared. Other cases
 * compare how CopyFrom and MergeUnknown combine two tables, and check that setting an UNKNOWN
 * status traps.
 */
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vitrel/errors.hpp"
#include "vitrel/xref_table_writer.hpp"
#include "vitrel/xreftable.hpp"

namespace Cos {
namespace {

class RecordingTableWriter : public XRefTableWriter {
 public:
  std::vector<std::string> calls;
  void BeginTable() override { calls.push_back("table"); }
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override {
    calls.push_back("sub " + std::to_string(first) + " " + std::to_string(count));
  }
  void WriteEntry(const XRefEntry& entry) override {
    // The status prints as its number: FREE gives 0 and IN_USE gives 1 in the expectations below.
    calls.push_back("entry " + std::to_string(entry.offset) + " " +
                    std::to_string(entry.generation) + " " + std::to_string(entry.status));
  }
  void WriteTrailerDict(const RefCPtr<Obj>&) override { calls.push_back("trailer"); }
};

TEST(CosXRefTable, GetBeyondTheEndNamesTheNumberAndSize) {
  XRefTable table;
  // Setting number 2 makes the size 3, and entries 0 and 1 stay UNKNOWN.
  table.Set(2, 0, 10, XRefEntry::IN_USE);
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_EQ(table.Get(0).status, XRefEntry::UNKNOWN);
  try {
    table.Get(5);
    FAIL();
  } catch (const XRefTableException& error) {
    EXPECT_STREQ(error.what(), "Object number 5 out of range 3");
  }
  // A number equal to the size is already out of range.
  EXPECT_THROW(table.Get(3), XRefTableException);
}

TEST(CosXRefTable, WritesOneSubsectionPerRunOfKnownEntries) {
  XRefTable table;
  table.Set(0, 65535, 0, XRefEntry::FREE);
  table.Set(1, 0, 15, XRefEntry::IN_USE);
  table.Set(2, 0, 60, XRefEntry::IN_USE);
  table.Set(5, 1, 90, XRefEntry::IN_USE);
  RecordingTableWriter writer;
  // Write returns the table size, 6, not the 4 entries written. Unknown entries 3 and 4 split the
  // output into runs 0–2 (count 3) and 5 (count 1).
  EXPECT_EQ(table.Write(writer), 6u);
  EXPECT_EQ(writer.calls,
            (std::vector<std::string>{"table", "sub 0 3", "entry 0 65535 0", "entry 15 0 1",
                                      "entry 60 0 1", "sub 5 1", "entry 90 1 1"}));
  // Resize(2) drops entries 2 and up, leaving one run of two.
  table.Resize(2);
  RecordingTableWriter shorter;
  table.Write(shorter);
  EXPECT_EQ(shorter.calls,
            (std::vector<std::string>{"table", "sub 0 2", "entry 0 65535 0", "entry 15 0 1"}));
  table.Resize(0);
  RecordingTableWriter empty;
  EXPECT_EQ(table.Write(empty), 0u);
  // An empty table still begins a table, but writes no subsections.
  EXPECT_EQ(empty.calls, std::vector<std::string>{"table"});
}

TEST(CosXRefTable, CopyFromOverwritesAndMergeUnknownFillsOnlyGaps) {
  XRefTable here;
  here.Set(1, 0, 100, XRefEntry::IN_USE);
  here.Set(3, 0, 300, XRefEntry::IN_USE);
  XRefTable other;
  other.Set(1, 0, 111, XRefEntry::IN_USE);
  other.Set(2, 0, 222, XRefEntry::IN_USE);
  other.Resize(6);  // unknown entries beyond take nothing
  XRefTable merged = here;
  // Both calls return other's size, 6, even though merged ends at size 4, because other's unknown
  // entries 3–5 are not taken.
  EXPECT_EQ(merged.MergeUnknown(other), 6u);
  XRefTable copied = here;
  EXPECT_EQ(copied.CopyFrom(other), 6u);
  const struct {
    std::uint32_t number, merged_offset, copied_offset;
  } cases[] = {{1, 100, 111}, {2, 222, 222}, {3, 300, 300}};
  for (const auto& c : cases) {
    EXPECT_EQ(merged.Get(c.number).offset, c.merged_offset) << c.number;
    EXPECT_EQ(copied.Get(c.number).offset, c.copied_offset) << c.number;
  }
  EXPECT_EQ(merged.Size(), 4u);  // the other's unknown tail adds no entries
  EXPECT_EQ(merged.Get(0).status, XRefEntry::UNKNOWN);
}

TEST(CosXRefTableDeathTest, SettingAnUnknownStatusIsAProgrammingError) {
  XRefTable table;
  // Setting an UNKNOWN status fails a check that raises SIGTRAP after printing the source file,
  // the line and the failed condition.
  EXPECT_EXIT(table.Set(1, 0, 0, XRefEntry::UNKNOWN), testing::KilledBySignal(SIGTRAP),
              "xreftable\\.cpp, line [0-9]+:\nstatus != XRefEntry::UNKNOWN\n");
}

}  // namespace
}  // namespace Cos
