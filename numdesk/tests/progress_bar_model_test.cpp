#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "progress/busy_work.hpp"
#include "progress/progress_bar_model.hpp"

namespace numdesk {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ProgressBarModel, PositionsStayInTheRangeAndStepsStartOver) {
  enum Op { kRange, kPos, kDelta, kStep, kFill };
  struct Case {
    Op op;
    std::int64_t a, b;
    std::int32_t expected;
  };
  // One bar driven through the sequence; each row gives the position after it.
  const Case cases[] =
      {
          {kRange, 0, 3, 0},       {kStep, 0, 0, 1},        {kStep, 0, 0, 2},
          {kStep, 0, 0, 3},        {kStep, 0, 0, 0},        {kPos, 7, 0, 3},
          {kPos, -5, 0, 0},        {kDelta, 2, 0, 2},       {kDelta, 9, 0, 3},
          {kRange, 10, 20, 10},    {kFill, 0, 0, 20},       {kRange, 0, kMax, 20},
          {kPos, kMax, 0, kMax},   {kDelta, kMax, 0, kMax}, {kStep, 0, 0, 0},
          {kRange, kMin, kMax, 0}, {kDelta, kMin, 0, kMin}, {kDelta, kMin, 0, kMin},
          {kRange, 5, 2, 5},  // an inverted range holds one position
          {kPos, 9, 0, 5},         {kStep, 0, 0, 5},
      };
  ProgressBarModel bar;
  bar.SetStep(1);
  for (const Case& c : cases) {
    switch (c.op) {
      case kRange:
        bar.SetRange(static_cast<std::int32_t>(c.a), static_cast<std::int32_t>(c.b));
        break;
      case kPos: bar.SetPos(c.a); break;
      case kDelta: bar.DeltaPos(c.a); break;
      case kStep: bar.Step(); break;
      case kFill: bar.Fill(); break;
    }
    EXPECT_EQ(bar.position(), c.expected) << "op " << c.op << " " << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace numdesk

namespace numdesk {
namespace {

// The bar names the long work started first and not yet ended; a second start of the same work
// keeps its first time; the time reads as a person reads it.
TEST(BusyWork, TheOldestUnendedWorkWithItsTimeSpent) {
  using std::chrono::seconds;
  const BusyWork::Clock::time_point t0{};
  BusyWork busy;
  EXPECT_FALSE(busy.OldestAt(t0));
  busy.Start("a.tif", t0);
  busy.Start("b.pdf", t0 + seconds(5));
  busy.Start("a.tif", t0 + seconds(9));
  ASSERT_TRUE(busy.OldestAt(t0 + seconds(12)));
  EXPECT_EQ(busy.OldestAt(t0 + seconds(12))->what, "a.tif");
  EXPECT_EQ(busy.OldestAt(t0 + seconds(12))->spent, seconds(12));
  busy.End("a.tif");
  EXPECT_EQ(busy.OldestAt(t0 + seconds(12))->what, "b.pdf");
  EXPECT_EQ(busy.OldestAt(t0 + seconds(12))->spent, seconds(7));
  busy.End("b.pdf");
  EXPECT_FALSE(busy.busy());

  for (const auto& [spent, text] : {std::pair{0, "0 s"},
                                    {59, "59 s"},
                                    {60, "1 min 00 s"},
                                    {1025, "17 min 05 s"},
                                    {3600, "1 h 00 min"},
                                    {7620, "2 h 07 min"}})
    EXPECT_EQ(SpentText(seconds(spent)), text) << spent;
}

}  // namespace
}  // namespace numdesk
