// The small pure parts of a stamp: its date text, the six locations, and where dodging moves
// a page's content, for every rotation and both edges.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixtures.hpp"
#include "server/dodge_transform.hpp"
#include "server/numerel.pb.h"
#include "server/stamp_date.hpp"
#include "server/stamp_position.hpp"

namespace numerengine::server {
namespace {

namespace pdf = quirepdf::pdf;

TEST(StampDate, LocalTimeWithItsUtcOffset) {
  const struct {
    long offset_seconds;
    const char* expected;
  } cases[] = {
      {3600, "20240105143000+01'00"},
      {0, "20240105143000+00'00"},
      {-(5 * 3600 + 30 * 60), "20240105143000-05'30"},
      {12 * 3600 + 45 * 60, "20240105143000+12'45"},
  };
  for (const auto& c : cases) {
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 0;
    time.tm_mday = 5;
    time.tm_hour = 14;
    time.tm_min = 30;
    time.tm_gmtoff = c.offset_seconds;
    EXPECT_EQ(stamp_date_of(time), c.expected);
  }
  EXPECT_EQ(pdf_date_string("20240105143000+01'00"), "D:20240105143000+01'00'");
}

TEST(StampDate, CurrentDateFollowsTheTimeZone) {
  // POSIX zone texts count hours west of UTC: "IST-05:30" is five and a half hours east.
  const struct {
    const char* zone;
    const char* suffix;
  } cases[] = {{"UTC0", "+00'00"}, {"IST-05:30", "+05'30"}, {"NST03:30", "-03'30"}};
  for (const auto& c : cases) {
    testing::ScopedEnv zone("TZ", c.zone);
    const std::string date = current_stamp_date();
    ASSERT_EQ(date.size(), 20u) << date;
    EXPECT_EQ(date.substr(14), c.suffix) << c.zone;
  }
}

TEST(StampPosition, SixLocationsAndTheDefault) {
  using pdf::Alignment;
  const struct {
    int location;
    bool top;
    Alignment alignment;
  } cases[] = {
      {numerel::BottomCenter, false, Alignment::Center},
      {numerel::TopLeft, true, Alignment::Left},
      {numerel::TopCenter, true, Alignment::Center},
      {numerel::TopRight, true, Alignment::Right},
      {numerel::BottomLeft, false, Alignment::Left},
      {numerel::BottomRight, false, Alignment::Right},
      {6, false, Alignment::Center},
      {-1, false, Alignment::Center},
  };
  for (const auto& c : cases) {
    const StampPosition position = stamp_position(c.location);
    EXPECT_EQ(position.top, c.top) << c.location;
    EXPECT_EQ(position.alignment, c.alignment) << c.location;
  }
}

// The view a page's /Rotate gives, as a viewer turns it (clockwise), with the box moved to the
// origin: written out here for the quarter turns.
pdf::Matrix view_of(int rotate, const pdf::Rectangle& box) {
  const pdf::Matrix turns[] = {
      {1, 0, 0, 1, 0, 0}, {0, -1, 1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, 1, -1, 0, 0, 0}};
  const pdf::Matrix turn = turns[rotate / 90];
  const pdf::Rectangle turned = *turn.transform_rect(box);
  return pdf::Matrix::multiply(turn, pdf::Matrix::translation(-turned.llx, -turned.lly));
}

TEST(DodgeMatrix, ContentFillsTheFreeAreaUprightCentredAndAgainstTheBand) {
  const pdf::Rectangle boxes[] = {{0, 0, 612, 792}, {30, 40, 642, 832}, {0, 0, 800, 300}};
  constexpr double kBand = 50;
  constexpr double kTolerance = 1e-6;
  for (const pdf::Rectangle& box : boxes) {
    for (int rotate : {0, 90, 180, 270}) {
      for (bool top : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "box " << box.urx << "x" << box.ury << " rotate "
                                          << rotate << (top ? " top" : " bottom"));
        const pdf::Matrix view = view_of(rotate, box);
        auto dodge = dodge_matrix(view, box, top, kBand);
        ASSERT_TRUE(dodge) << dodge.error().text();
        // Where the content lands, as the reader sees the page.
        const pdf::Rectangle shown = *pdf::Matrix::multiply(*dodge, view).transform_rect(box);
        const pdf::Rectangle page = *view.transform_rect(box);
        const double width = page.urx - page.llx;
        const double height = page.ury - page.lly;

        if (top) {
          EXPECT_NEAR(shown.ury, height - kBand, kTolerance);
          EXPECT_GE(shown.lly, -kTolerance);
        } else {
          EXPECT_NEAR(shown.lly, kBand, kTolerance);
          EXPECT_LE(shown.ury, height + kTolerance);
        }
        EXPECT_NEAR(shown.llx, width - shown.urx, kTolerance) << "centred";
        EXPECT_NEAR(shown.width() / shown.height(), width / height, kTolerance) << "proportions";
        const bool fills_height = std::fabs(shown.height() - (height - kBand)) < kTolerance;
        const bool fills_width = std::fabs(shown.width() - width) < kTolerance;
        EXPECT_TRUE(fills_height || fills_width) << "as large as fits";
        // A uniform scale of the page's own coordinates, not a turn or a shear.
        EXPECT_NEAR(dodge->b, 0, kTolerance);
        EXPECT_NEAR(dodge->c, 0, kTolerance);
        EXPECT_NEAR(dodge->a, dodge->d, kTolerance);
      }
    }
  }
}

TEST(DodgeMatrix, DegenerateViewFails) {
  const pdf::Matrix flat{0, 0, 0, 0, 0, 0};
  auto dodge = dodge_matrix(flat, {0, 0, 612, 792}, false, 10);
  EXPECT_FALSE(dodge);
}

}  // namespace
}  // namespace numerengine::server
