// The twelve standard fonts against Adobe's AFM files, which this test reads itself and maps to
// WinAnsiEncoding with a glyph-name table of its own, and against the values that the
// desktop's metrics fix.
#include "fonts/base_font_metrics.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace numdesk::pdf {
namespace {

// WinAnsiEncoding by code from 0x20; "" where the encoding defines none.
constexpr std::array<std::string_view, 224> kWinAnsiGlyphs{
    // 0x20
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question",
    // 0x40
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore",
    // 0x60
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 0x80
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "", "", "quoteleft",
    "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash", "tilde",
    "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 0xA0
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered",
    "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown",
    // 0xC0
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave",
    "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth",
    "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash",
    "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 0xE0
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave",
    "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth",
    "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash",
    "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// One KPX line: the adjustment applies when glyph `left` is followed by glyph `right`.
struct AfmKerningPair {
  std::string left;
  std::string right;
  int adjustment;
};

struct AfmMetrics {
  std::map<std::string, int> widths;  // by glyph name
  std::vector<AfmKerningPair> pairs;
};

// Reads the "C ... ; WX width ; N name ; ..." and "KPX left right adjustment" lines.
AfmMetrics ReadAfm(std::string_view face) {
  // Each face is read from one fixed folder, under its PostScript name plus ".afm".
  const std::filesystem::path path =
      std::filesystem::path("/usr/share/ruby-prawn/fonts") / (std::string(face) + ".afm");
  std::ifstream in(path);
  // A missing file throws and fails the test, rather than comparing the metrics against empty
  // maps.
  if (!in) throw std::runtime_error("cannot read " + path.string() + " (package ruby-prawn)");
  AfmMetrics metrics;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    // The first word picks the kind of line; every line that starts with neither "C" nor "KPX" is
    // skipped.
    words >> word;
    if (word == "C") {
      std::string name;
      // A C line without WX records -1, so the glyph fails the width comparison instead of reading
      // as 0.
      int width = -1;
      while (words >> word) {
        // Keys are found wherever they stand on the line; the ";" separators and other keys just
        // fail both comparisons.
        if (word == "WX") words >> width;
        if (word == "N") words >> name;
      }
      metrics.widths[name] = width;
    } else if (word == "KPX") {
      AfmKerningPair pair;
      words >> pair.left >> pair.right >> pair.adjustment;
      metrics.pairs.push_back(pair);
    }
  }
  return metrics;
}

// The values one face must report; style runs 0 to 3 in the same order within each family.
struct BaseFontRow {
  std::string_view postscript_name;
  std::u16string_view windows_face;
  int style;
  int left_quote_width;  // code 0x93, fixed in place of the quotedblleft glyph's width
};

// In the order of the font index.
constexpr std::array<BaseFontRow, kBaseFontCount> kBaseFonts{{
    {"Times-Roman", u"Times", 0, 513},
    {"Times-Bold", u"Times", 1, 534},
    {"Times-Italic", u"Times", 2, 510},
    {"Times-BoldItalic", u"Times", 3, 519},
    {"Helvetica", u"Arial", 0, 539},
    {"Helvetica-Bold", u"Arial", 1, 558},
    {"Helvetica-Oblique", u"Arial", 2, 539},
    {"Helvetica-BoldOblique", u"Arial", 3, 558},
    {"Courier", u"Courier New", 0, 600},
    {"Courier-Bold", u"Courier New", 1, 600},
    {"Courier-Oblique", u"Courier New", 2, 600},
    {"Courier-BoldOblique", u"Courier New", 3, 600},
}};

// Narrows a loop's int code to the byte passed to Width and Kerning; every code used lies in 0 to
// 255, so none changes value.
std::uint8_t Byte(int code) { return static_cast<std::uint8_t>(code); }

// Every index must give back the same object on each call, and a width span from 32 of 224 codes,
// the span of kWinAnsiGlyphs.
TEST(BaseFontMetrics, EachIndexNamesItsFont) {
  for (std::int32_t index = 0; index < kBaseFontCount; ++index) {
    const BaseFontRow& row = kBaseFonts[index];
    SCOPED_TRACE(row.postscript_name);
    const FontMetrics& metrics = GetBaseFontMetrics(index);
    EXPECT_EQ(&metrics, &GetBaseFontMetrics(index));
    EXPECT_EQ(std::string_view(metrics.PostScriptName()), row.postscript_name);
    EXPECT_EQ(std::u16string_view(metrics.WindowsFaceName()), row.windows_face);
    EXPECT_EQ(metrics.Style(), row.style);
    EXPECT_EQ(metrics.FirstChar(), 32);
    EXPECT_EQ(metrics.WidthCount(), 224);
  }
}

TEST(BaseFontMetrics, WidthsAreThoseOfTheAfmGlyphs) {
  for (std::int32_t index = 0; index < kBaseFontCount; ++index) {
    const BaseFontRow& row = kBaseFonts[index];
    SCOPED_TRACE(row.postscript_name);
    const AfmMetrics afm = ReadAfm(row.postscript_name);
    const FontMetrics& metrics = GetBaseFontMetrics(index);
    for (int code = 0; code < 256; ++code) {
      // Codes below 32 lie outside the glyph table.
      int expected = 0;  // the control codes
      if (code == 0x93) {
        expected = row.left_quote_width;
      } else if (code >= 32) {
        const std::string_view glyph = kWinAnsiGlyphs[code - 32];
        // A code the encoding leaves undefined is expected at the width of the bullet glyph; code
        // 0x81, for example, has "" in the table and so is compared with bullet's WX.
        expected = afm.widths.at(std::string(glyph.empty() ? "bullet" : glyph));
      }
      EXPECT_EQ(metrics.Width(Byte(code)), expected) << "code " << code;
      if (code >= 32) {
        // Widths() starts at FirstChar, so code 0x41 is element 0x21.
        EXPECT_EQ(metrics.Widths()[code - 32], expected) << "code " << code;
      }
    }
  }
}

TEST(BaseFontMetrics, KerningIsThatOfTheAfmPairsForEveryCodePair) {
  for (std::int32_t index = 0; index < kBaseFontCount; ++index) {
    const BaseFontRow& row = kBaseFonts[index];
    SCOPED_TRACE(row.postscript_name);
    // Space stands at 0x20 and 0xA0, hyphen at 0x2D and 0xAD, so each of these names finds two
    // codes.
    std::multimap<std::string_view, int> codes_of;  // a glyph may have two codes
    for (int code = 32; code < 256; ++code) codes_of.emplace(kWinAnsiGlyphs[code - 32], code);
    std::map<std::pair<int, int>, int> expected;
    for (const AfmKerningPair& pair : ReadAfm(row.postscript_name).pairs) {
      const auto [left_first, left_last] = codes_of.equal_range(pair.left);
      const auto [right_first, right_last] = codes_of.equal_range(pair.right);
      // Every code of the left glyph is paired with every code of the right, so a pair "space A"
      // gives both (32, 65) and (160, 65).
      for (auto left = left_first; left != left_last; ++left)
        for (auto right = right_first; right != right_last; ++right)
          expected[{left->second, right->second}] = pair.adjustment;
    }
    const FontMetrics& metrics = GetBaseFontMetrics(index);
    int kerned = 0;
    std::vector<std::string> wrong;
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const auto found = expected.find({first, second});
        // A code pair that no AFM pair covers must kern by 0, control codes included.
        const int want = found == expected.end() ? 0 : found->second;
        const int got = metrics.Kerning(Byte(first), Byte(second));
        if (got != 0) ++kerned;
        // Only the first ten mismatches are kept, so a failure over all 65536 code pairs stays
        // readable.
        if (got != want && wrong.size() < 10)
          wrong.push_back(std::to_string(first) + " " + std::to_string(second) + ": " +
                          std::to_string(got) + " not " + std::to_string(want));
      }
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // Zero results are not counted, so equal counts also require every mapped AFM pair to have a
    // non-zero adjustment.
    EXPECT_EQ(kerned, static_cast<int>(expected.size()));
  }
}

// Values that the desktop's metrics are known by, whatever the files say.
TEST(BaseFontMetrics, TellingWidths) {
  // Fixed expectations that hold whatever the AFM files contain, so a change to the files or the
  // reader cannot move them unnoticed.
  struct Case {
    std::int32_t font;
    int code;
    int width;
  };
  constexpr Case kCases[] = {
      {0, 31, 0},     {4, 31, 0},     {0, ' ', 250},  {4, ' ', 278},  {0, 255, 500},
      {4, 255, 500},  {0, 'A', 722},  {4, 'A', 667},  {5, 'A', 722},  {0, '7', 500},
      {4, '7', 556},  {0, 0x93, 513}, {1, 0x93, 534}, {2, 0x93, 510}, {3, 0x93, 519},
      {4, 0x93, 539}, {6, 0x93, 539}, {5, 0x93, 558}, {7, 0x93, 558}, {0, 0x94, 444},
      {1, 0x94, 500}, {2, 0x94, 556}, {3, 0x94, 500}, {4, 0x94, 333}, {5, 0x94, 500},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(GetBaseFontMetrics(c.font).Width(Byte(c.code)), c.width)
        << kBaseFonts[c.font].postscript_name << " code " << c.code;

  // 0xA0 and 0xAD are second codes for space and hyphen, so their widths must match those codes.
  for (std::int32_t font = 0; font < kBaseFontCount; ++font) {
    const FontMetrics& metrics = GetBaseFontMetrics(font);
    SCOPED_TRACE(metrics.PostScriptName());
    EXPECT_EQ(metrics.Width(0xA0), metrics.Width(' '));
    EXPECT_EQ(metrics.Width(0xAD), metrics.Width('-'));
    // These are the codes whose table name is ""; indices 8 to 11, the Courier faces, expect 600
    // and all the others 350.
    for (const int undefined : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
      EXPECT_EQ(metrics.Width(Byte(undefined)), font < 8 ? 350 : 600) << undefined;
    // The Courier faces give 600 for every code from 32, 0x93 included, which their rows fix at
    // 600 as well.
    if (font >= 8) {
      for (int code = 32; code < 256; ++code) EXPECT_EQ(metrics.Width(Byte(code)), 600) << code;
    }
  }
}

// Order matters: A then V differs from V then A in Helvetica, 'f' before 0x94 kerns by a positive
// amount, and the Courier faces kern nothing.
TEST(BaseFontMetrics, TellingKerningPairs) {
  struct Case {
    std::int32_t font;
    int first;
    int second;
    int adjustment;
  };
  constexpr Case kCases[] = {
      {4, 'A', 'V', -70},  {4, 'V', 'A', -80}, {4, 'A', 'B', 0},    {4, 'A', 'T', -120},
      {4, 'T', 'o', -120}, {4, 'f', 0x94, 60}, {6, 'A', 'V', -70},  {5, 'A', 'V', -80},
      {7, 'A', 'V', -80},  {0, ' ', 'A', -55}, {0, 'A', 'V', -135}, {1, 'A', 'V', -145},
      {2, 'A', 'V', -105}, {3, 'A', 'V', -95}, {8, 'A', 'V', 0},    {11, 'A', 'V', 0},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(GetBaseFontMetrics(c.font).Kerning(Byte(c.first), Byte(c.second)), c.adjustment)
        << kBaseFonts[c.font].postscript_name << " " << c.first << " " << c.second;
}

// The catch below takes the exception by base-compatible reference and copies it, which these
// checks guarantee at compile time.
static_assert(std::is_base_of_v<std::exception, NoSuchBaseFontException>);
static_assert(std::is_copy_constructible_v<NoSuchBaseFontException> &&
              std::is_copy_assignable_v<NoSuchBaseFontException>);

TEST(GetBaseFontMetrics, ThrowsForAnIndexOutsideTheTwelve) {
  // -1 and 12 lie just outside the valid 0 to 11; the int32 extremes check that no overflow turns
  // a far index into a valid one.
  for (const std::int32_t index : {-1, 12, 13, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    try {
      GetBaseFontMetrics(index);
      ADD_FAILURE() << "no exception for " << index;
    } catch (const NoSuchBaseFontException& thrown) {
      // The copy, not the caught object, must keep the index and the message.
      const NoSuchBaseFontException copy = thrown;
      EXPECT_EQ(copy.Index(), index);
      EXPECT_STREQ(copy.what(), "No such base font.");
    }
  }
}

}  // namespace
}  // namespace numdesk::pdf
