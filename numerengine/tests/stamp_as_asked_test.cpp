// The number where and as large as asked on pages that readers show their own way: pages of a
// larger unit, turns that are no quarter turn, and content that restores more states than it
// saves. Fixtures are written by pikepdf; MuPDF (which honours /UserUnit) and poppler (which
// takes a /Rotate that is no multiple of 90 as none) judge the result.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "engine_fixtures.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

// The stamp on a page otherwise blank, as MuPDF shows it: in the page's physical units, y
// growing downwards, its first glyph's origin and the right edge of its last.
struct ShownStamp {
  double page_width = 0, page_height = 0;
  double font_size = 0;
  double left = -1, baseline = -1, right = -1;
};

ShownStamp shown_stamp(const std::filesystem::path& file, int page) {
  const CheckedRun run = run_checked(
      {"mutool", "draw", "-F", "stext", "-o", "-", file.string(), std::to_string(page)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ShownStamp shown;
  std::smatch found;
  if (std::regex_search(run.out, found,
                        std::regex(R"re(<page [^>]*width="([\d.]+)" height="([\d.]+)")re"))) {
    shown.page_width = std::stod(found[1]);
    shown.page_height = std::stod(found[2]);
  }
  if (std::regex_search(run.out, found, std::regex(R"re(<font [^>]*size="([\d.]+)")re")))
    shown.font_size = std::stod(found[1]);
  const std::regex glyph(
      R"re(<char quad="[\d.]+ [\d.]+ ([\d.]+) [^"]*" x="([\d.]+)" y="([\d.]+)")re");
  bool first = true;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), glyph);
       it != std::sregex_iterator(); ++it) {
    if (first) {
      shown.left = std::stod((*it)[2]);
      shown.baseline = std::stod((*it)[3]);
      first = false;
    }
    shown.right = std::stod((*it)[1]);
  }
  return shown;
}

class StampAsAsked : public ::testing::Test {
 protected:
  TempDir dir;
};

// A page unit of 1.5 or 2 points makes neither the number larger nor its distance longer.
TEST_F(StampAsAsked, SizeAndDistanceAreInThePagesPhysicalUnits) {
  constexpr double kSize = 12;
  constexpr double kDistance = 20;
  const double units[] = {1, 1.5, 2};
  const auto file = dir / "units.pdf";
  write_pikepdf_pages(file, 3,
                      "pdf.pages[1].obj.UserUnit = 1.5\n"
                      "pdf.pages[2].obj.UserUnit = 2\n");
  for (const numerel::Location location : {numerel::BottomLeft, numerel::TopRight}) {
    SCOPED_TRACE(numerel::Location_Name(location));
    std::vector<numerel::StampSpec> specs;
    for (int page = 1; page <= 3; ++page)
      specs.push_back(stamp_spec(fmt::format("UNIT{}", page), location, false, kSize, kDistance));
    const auto stamped = dir / "stamped.pdf";
    std::filesystem::copy_file(file, stamped, std::filesystem::copy_options::overwrite_existing);
    stamp_and_save(stamp_request(stamped, specs));
    EXPECT_TRUE(qpdf_checks_clean(stamped));
    for (int page = 1; page <= 3; ++page) {
      const double unit = units[page - 1];
      SCOPED_TRACE(::testing::Message() << "UserUnit " << unit);
      const ShownStamp shown = shown_stamp(stamped, page);
      ASSERT_GE(shown.left, 0) << "no stamp found";
      EXPECT_NEAR(shown.page_width, 612 * unit, 0.01) << "MuPDF honours /UserUnit";
      EXPECT_NEAR(shown.font_size, kSize, 0.01);
      if (location == numerel::BottomLeft) {
        EXPECT_NEAR(shown.left, kDistance, 0.01);
        EXPECT_NEAR(shown.page_height - shown.baseline, kDistance, 0.01);
      } else {
        EXPECT_NEAR(shown.page_width - shown.right, kDistance, 0.01);
        EXPECT_NEAR(shown.baseline, kDistance + kSize, 0.01);
      }
    }
  }
}

// Readers show a page whose /Rotate is no multiple of 90 unturned; the stamp stands upright
// in its corner there, neither tilted nor off the page.
TEST_F(StampAsAsked, ATurnThatIsNoQuarterTurnIsNone) {
  constexpr double kSize = 12;
  constexpr double kDistance = 30;
  const char* rotations[] = {"45", "-30", "9007199254740993"};  // the last is 2^53+1
  const auto file = dir / "tilted.pdf";
  std::string setup;
  for (std::size_t i = 0; i < std::size(rotations); ++i)
    setup +=
        fmt::format("pdf.pages[{}].obj.Rotate = pikepdf.Object.parse(b'{}')\n", i, rotations[i]);
  write_pikepdf_pages(file, static_cast<int>(std::size(rotations)), setup);
  std::vector<numerel::StampSpec> specs;
  for (std::size_t i = 0; i < std::size(rotations); ++i)
    specs.push_back(
        stamp_spec(fmt::format("TILT{}", i + 1), numerel::BottomLeft, false, kSize, kDistance));
  stamp_and_save(stamp_request(file, specs));
  for (std::size_t i = 0; i < std::size(rotations); ++i) {
    SCOPED_TRACE(rotations[i]);
    const int page = static_cast<int>(i) + 1;
    const WordBox box = word_box(file, page, fmt::format("TILT{}", page));
    if (box.x_min < 0) {
      ADD_FAILURE() << "no upright stamp found";
      continue;
    }
    EXPECT_NEAR(box.x_min, kDistance, 1.5);
    const double bottom = box.page_height - box.y_max;
    EXPECT_GE(bottom, kDistance - kSize / 2);
    EXPECT_LE(bottom, kDistance + 1);
    // Upright: one line high, as wide as the word.
    EXPECT_LE(box.y_max - box.y_min, kSize * 1.2);
    EXPECT_GT(box.x_max - box.x_min, kSize);
  }
}

// A million restores without a save would cost the wrapper as many saves before the content,
// and a reader minutes to draw them: the stamp is refused, naming the count. A few thousand,
// as deep as readers draw quickly, are still wrapped.
TEST_F(StampAsAsked, ContentRestoringFarMoreStatesThanItSavesIsRefused) {
  const struct {
    int restores;
    bool stamped;
  } cases[] = {{10'000'000, false}, {4097, false}, {4096, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restores);
    const auto file = dir / "restores.pdf";
    // Compressed, as the 20 KB of ten million restores are.
    write_pikepdf_pages(file, 1,
                        fmt::format("import zlib\n"
                                    "pdf.pages[0].obj.Contents = pdf.make_stream("
                                    "zlib.compress(b'Q\\n' * {} + b'0 0 m 100 100 l S'))\n"
                                    "pdf.pages[0].obj.Contents.Filter = pikepdf.Name.FlateDecode\n",
                                    c.restores));
    const std::string original = read_file(file);
    auto stamped = stamp(stamp_request(file, {stamp_spec("DEEP", numerel::BottomLeft)}));
    if (c.stamped) {
      ASSERT_TRUE(stamped) << stamped.error().debug();
      ASSERT_TRUE(save(std::move(*stamped)));
      EXPECT_TRUE(qpdf_checks_clean(file));
      EXPECT_NE(page_text(file, 1).find("DEEP"), std::string::npos);
      continue;
    }
    ASSERT_FALSE(stamped);
    EXPECT_EQ(stamped.error().code(), numerel::Corrupt);
    const std::string message = stamped.error().message().notes().at("message");
    EXPECT_NE(message.find(fmt::format("the page's content ends {} more graphics states than it "
                                       "begins",
                                       c.restores)),
              std::string::npos)
        << message;
    EXPECT_EQ(read_file(file), original);
  }
}

}  // namespace
}  // namespace numerengine::testing
