// The standard-font metrics against the values published in Adobe's AFM files, and the
// committed table against what its generator makes of those files.
#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pdf/base_font.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::pdf {
namespace {

// Looks up a face by exact name and records a failure that names the face when the lookup comes
// back empty, so a missing face shows up under its own name.
const BaseFontMetrics& metrics_of(std::string_view name) {
  auto found = lookup_base_font(name);
  EXPECT_TRUE(found.has_value()) << name;
  return found->get();
}

// One row per proportional face: four character widths, three kerning values, the width that every
// code in takes_default_width reports, and how many of the 256 × 256 ordered code pairs have a
// nonzero kern.
struct TellingRow {
  std::string_view face;
  int width_a, width_space, width_quotesingle, width_euro;
  int kern_at, kern_to, kern_fi;
  int default_width;
  int kerning_pairs;
};

// Only the Times faces and the upright Helvetica faces have rows; the oblique Helvetica faces are
// compared with their upright faces in SharedAndFixedPitchFaces, and the Courier faces are fixed
// pitch.
constexpr std::array<TellingRow, 6> kRows{{
    {"Times-Roman", 722, 250, 180, 500, -111, -80, -20, 511, 955},
    {"Times-Bold", 722, 250, 278, 500, -95, -92, -25, 533, 1009},
    {"Times-Italic", 611, 250, 214, 500, -37, -92, -20, 509, 979},
    {"Times-BoldItalic", 667, 250, 278, 500, -55, -95, 0, 518, 945},
    {"Helvetica", 667, 278, 191, 556, -120, -120, 0, 536, 1244},
    {"Helvetica-Bold", 722, 278, 238, 556, -90, -80, 0, 555, 1126},
}};

// Codes without a glyph in PDFDocEncoding, plus fi (0x93) and Adieresis (0xC4).
bool takes_default_width(int code) {
  // Codes 0x00 to 0x17 plus four single codes; both the width check and the rule that no kerning
  // pair touches these codes rely on exactly this set.
  return code <= 0x17 || code == 0x7F || code == 0x9F || code == 0xAD || code == 0x93 ||
         code == 0xC4;
}

// Narrows a loop counter in 0..255 to the byte that width() and kern() take, so no value is lost.
std::uint8_t code(int value) { return static_cast<std::uint8_t>(value); }

TEST(FontMetrics, TellingRowsOfEveryProportionalFace) {
  for (const TellingRow& row : kRows) {
    SCOPED_TRACE(row.face);
    const BaseFontMetrics& m = metrics_of(row.face);
    EXPECT_EQ(m.width('A'), row.width_a);
    EXPECT_EQ(m.width(' '), row.width_space);
    // The table puts the glyphs behind width_quotesingle at 0x27 and width_euro at 0xA0.
    EXPECT_EQ(m.width(0x27), row.width_quotesingle);
    EXPECT_EQ(m.width(0xA0), row.width_euro);
    EXPECT_EQ(m.kern('A', 'T'), row.kern_at);
    EXPECT_EQ(m.kern('T', 'o'), row.kern_to);
    EXPECT_EQ(m.kern('f', 'i'), row.kern_fi);
  }
}

TEST(FontMetrics, PairCountsAndDefaultWidths) {
  for (const TellingRow& row : kRows) {
    SCOPED_TRACE(row.face);
    const BaseFontMetrics& m = metrics_of(row.face);
    // Counts every ordered pair over the full 65,536-pair square; a kern of zero is treated as no
    // pair, so only nonzero kerns reach the count.
    int pairs = 0;
    for (int left = 0; left < 256; ++left)
      for (int right = 0; right < 256; ++right) {
        const int kern = m.kern(code(left), code(right));
        if (kern == 0) continue;
        ++pairs;
        // A pair that touches a default-width code fails and is reported by both codes, so fi and
        // Adieresis carry no kerning here.
        EXPECT_FALSE(takes_default_width(left) || takes_default_width(right))
            << left << " " << right;
      }
    EXPECT_EQ(pairs, row.kerning_pairs);
    for (int c = 0; c < 256; ++c) {
      if (takes_default_width(c)) {
        EXPECT_EQ(m.width(code(c)), row.default_width) << c;
      }
    }
    // Adieresis has a width of its own in the AFM file (Times-Roman 722), but not here.
    EXPECT_EQ(m.width(0xC4), row.default_width);
  }
}

// Helvetica-Oblique must match Helvetica in both width and kerning, while Helvetica-BoldOblique is
// compared with Helvetica-Bold on widths alone.
TEST(FontMetrics, SharedAndFixedPitchFaces) {
  const BaseFontMetrics& helvetica = metrics_of("Helvetica");
  const BaseFontMetrics& bold = metrics_of("Helvetica-Bold");
  for (int left = 0; left < 256; ++left) {
    EXPECT_EQ(metrics_of("Helvetica-Oblique").width(code(left)), helvetica.width(code(left)));
    EXPECT_EQ(metrics_of("Helvetica-BoldOblique").width(code(left)), bold.width(code(left)));
    for (int right = 0; right < 256; ++right)
      EXPECT_EQ(metrics_of("Helvetica-Oblique").kern(code(left), code(right)),
                helvetica.kern(code(left), code(right)));
  }
  // Each Courier face is 600 wide at every one of the 256 codes and has no kern for either sample
  // pair.
  for (std::string_view courier :
       {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}) {
    const BaseFontMetrics& m = metrics_of(courier);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(m.width(code(c)), 600) << courier << " " << c;
    EXPECT_EQ(m.kern('A', 'T'), 0) << courier;
    EXPECT_EQ(m.kern('T', 'o'), 0) << courier;
  }
}

// Names match exactly, so case and surrounding spaces count; Symbol and ZapfDingbats are refused
// as well, and the error keeps the name as it was given.
TEST(FontMetrics, OnlyTheTwelveExactNamesAreAccepted) {
  for (std::string_view name :
       {"times-roman", "Helvetica ", " Courier", "Symbol", "ZapfDingbats", "Arial", ""}) {
    auto found = lookup_base_font(name);
    ASSERT_FALSE(found.has_value()) << name;
    EXPECT_EQ(found.error().name, name);
    EXPECT_EQ(found.error().text(),
              std::string(name) + " is not one of the 14 predefined PDF fonts.");
  }
  // The refusal text still counts 14 predefined fonts even for Symbol.
  EXPECT_EQ(lookup_base_font("Symbol").error().text(),
            "Symbol is not one of the 14 predefined PDF fonts.");
}

// The committed table must be what the generator makes of the AFM files today.
TEST(FontMetrics, CommittedTableMatchesItsGenerator) {
  // The AFM files are read from a fixed system folder, and the test is skipped rather than failed
  // when Helvetica.afm is not there.
  const std::filesystem::path afm_folder = "/usr/share/ruby-prawn/fonts";
  if (!std::filesystem::exists(afm_folder / "Helvetica.afm")) GTEST_SKIP() << "no AFM files";
  const std::filesystem::path source = NUMEREL_SOURCE_DIR;
  // Runs the generator script on that folder and captures its standard output and error.
  const auto generated = testing::run_tool_capturing(
      {"/usr/bin/python3", (source / "quirepdf/tools/afm_to_table.py").string(),
       afm_folder.string()});
  ASSERT_EQ(generated.exit_status, 0) << generated.err;
  // Compares the two byte for byte; using EXPECT_TRUE on == makes a mismatch print only the
  // regeneration hint rather than both whole tables.
  EXPECT_TRUE(generated.out ==
              testing::read_file(source / "quirepdf/src/pdf/font_metrics_table.cpp"))
      << "regenerate quirepdf/src/pdf/font_metrics_table.cpp";
  // The generated text must also contain this string.
  EXPECT_NE(generated.out.find("Adobe Systems Incorporated"), std::string::npos);
}

}  // namespace
}  // namespace quirepdf::pdf
