// Label sheets judged by tools that know nothing of the writer: qpdf for the file's soundness,
// poppler for the page size and the place of each text, pikepdf for the object structure.
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "label_sheet_fixture.hpp"
#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"
#include "stamp/location_bits.hpp"

namespace numdesk {
namespace {

struct Word {
  std::size_t page;  // from 0
  std::string text;
  double x_min, y_min, x_max, y_max;  // from the page's top left
};

// pdftotext -bbox writes the words as XHTML text.
std::string Unescaped(std::string text) {
  static const std::pair<std::string, std::string> kEntities[] = {
      {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities)
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + 1))
      text.replace(at, entity.size(), character);
  return text;
}

std::vector<Word> Words(const std::filesystem::path& file) {
  const auto run = numerel_test::run_tool_capturing({"pdftotext", "-bbox", file.string(), "-"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::regex token(
      R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  std::size_t pages = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[5].matched) {
      ++pages;
      continue;
    }
    words.push_back({pages - 1, Unescaped(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                     std::stod(m[4])});
  }
  return words;
}

std::string ToolOut(const std::vector<std::string>& arguments) {
  const auto run = numerel_test::run_tool_capturing(arguments);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  return run.out;
}

// A label's edges from the page's top left, the way pdftotext measures.
struct LabelEdges {
  double left, top, right, bottom;
};

// The label that the `index`th label of a page (from 0) takes in the grid order of `flag`.
LabelEdges LabelAt(const LabelPaperLayout& layout, std::int32_t flag, int index) {
  const bool along_rows = flag == kLabelsAlongRows;
  const int row = along_rows ? index / layout.columns : index % layout.rows;
  const int column = along_rows ? index % layout.columns : index / layout.rows;
  const double left = layout.left_margin + column * layout.column_pitch;
  const double top = layout.top_margin + row * layout.row_pitch;
  return {left, top, left + layout.label_width, top + layout.label_height};
}

// Which of the first `labels` labels of a page (along the rows) holds the middle of `word`;
// `labels` when none does.
int LabelIndexOf(const Word& word, const LabelPaperLayout& layout, int labels) {
  const double x = (word.x_min + word.x_max) / 2, y = (word.y_min + word.y_max) / 2;
  int index = 0;
  while (index < labels) {
    const LabelEdges label = LabelAt(layout, kLabelsAlongRows, index);
    if (x > label.left && x < label.right && y > label.top && y < label.bottom) break;
    ++index;
  }
  return index;
}

// A full page and three labels more, on every paper in both grid orders: each numbered text
// lies inside the label its number gives in the grid order.
TEST(LabelSheetOracle, EveryPaperPutsEachTextInsideItsLabelInGridOrder) {
  numerel_test::TempDir folder;
  for (std::size_t paper = 0; paper < kLabelPaperCount; ++paper) {
    for (const std::int32_t flag : {kLabelsAlongRows, 1}) {
      const LabelPaperLayout& layout = LabelPapers()[paper].layout;
      SCOPED_TRACE(fmt::format("paper {} flag {}", paper, flag));
      const std::int32_t per_page = layout.rows * layout.columns;
      const auto file = folder.path() / fmt::format("paper{}_{}.pdf", paper, flag);
      WriteSheet(file, NumberedOptions("L[bates-number:0001]"), layout,
                 Documents({static_cast<std::uint32_t>(per_page + 3)}), flag);
      ExpectQpdfClean(file);

      const std::string info = ToolOut({"pdfinfo", file.string()});
      EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
      std::smatch size;
      ASSERT_TRUE(
          std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")));
      EXPECT_NEAR(std::stod(size[1]), layout.page_width, 0.01);
      EXPECT_NEAR(std::stod(size[2]), layout.page_height, 0.01);

      std::vector<bool> seen(per_page + 3);
      for (const Word& word : Words(file)) {
        if (!std::regex_match(word.text, std::regex(R"(L\d{4})"))) continue;
        const int index = std::stoi(word.text.substr(1)) - 1;
        ASSERT_LT(index, per_page + 3) << word.text;
        seen[index] = true;
        EXPECT_EQ(word.page, static_cast<std::size_t>(index / per_page)) << word.text;
        const LabelEdges label = LabelAt(layout, flag, index % per_page);
        EXPECT_GE(word.x_min, label.left - 0.5) << word.text;
        EXPECT_LE(word.x_max, label.right + 0.5) << word.text;
        EXPECT_GE(word.y_min, label.top - 0.5) << word.text;
        EXPECT_LE(word.y_max, label.bottom + 0.5) << word.text;
      }
      for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "label " << i + 1;
    }
  }
}

// Papers 0, 1, 2, 3, 12, 13 and 14: one of each of the seven layouts.
constexpr std::size_t kPaperOfEachLayout[] = {0, 1, 2, 3, 12, 13, 14};

// The hint line's words; the line itself has two blanks after the question mark.
const std::string kHintWords =
    "Labels not lining up? Be sure to set \"Page Scaling\" to \"None\" in Adobe Acrobat's Print "
    "Dialog.";

// The hint line runs along the foot of every page, below the last row.
bool InHintBand(const Word& word, const LabelPaperLayout& layout) {
  return word.y_min > layout.page_height - 12;
}

// The Bates page's places decide how a text lines up in its label: a left or right place keeps
// the margin from that edge, a centred one centres it; every line of the block lines up alike.
// The hint line is centred on the page. pdftotext measures with the standard fonts' own widths,
// so its boxes may differ from ours by no more than the rounding of a width unit per glyph.
TEST(LabelSheetOracle, TextsLineUpInTheirLabelsAsThePlaceSaysAndTheHintIsCentred) {
  enum class Side { kLeft, kCentre, kRight };
  struct Place {
    std::int32_t bits;
    Side side;
  };
  const Place places[] = {
      {kLocationTop | kLocationLeft, Side::kLeft},
      {kLocationTop, Side::kCentre},
      {kLocationTop | kLocationRight, Side::kRight},
      {kLocationBottom | kLocationLeft, Side::kLeft},
      {kLocationBottom, Side::kCentre},
      {kLocationBottom | kLocationRight, Side::kRight},
  };
  constexpr double kSize = 8;
  constexpr double kMargin = 3;
  // One thousandth of the point size per glyph: a unit of the fonts' width tables.
  const auto tolerance = [](const std::string& text, double size) {
    return static_cast<double>(text.size()) * size / 1000;
  };
  numerel_test::TempDir folder;
  for (const std::size_t paper : kPaperOfEachLayout) {
    const LabelPaperLayout& layout = LabelPapers()[paper].layout;
    // The first row and the first label of the second.
    const int labels = layout.columns + 1;
    for (const Place& place : places) {
      SCOPED_TRACE(fmt::format("paper {} location bits {}", paper, place.bits));
      StampOptions options = NumberedOptions("ABC[bates-number:000001]\nREF");
      options.location_bits = place.bits;
      options.font_size_in_points = kSize;
      options.distance_in_points = kMargin;
      const auto file = folder.path() / fmt::format("align{}_{}.pdf", paper, place.bits);
      WriteSheet(file, options, layout, Documents({static_cast<std::uint32_t>(labels)}),
                 kLabelsAlongRows);

      std::vector<int> lines_per_label(labels);
      std::vector<const Word*> hint;
      const std::vector<Word> words = Words(file);
      for (const Word& word : words) {
        ASSERT_EQ(word.page, 0u);
        if (InHintBand(word, layout)) {
          hint.push_back(&word);
          continue;
        }
        const int index = LabelIndexOf(word, layout, labels);
        ASSERT_LT(index, labels) << word.text << " lies in no label";
        ++lines_per_label[index];
        const LabelEdges label = LabelAt(layout, kLabelsAlongRows, index);
        const double x = (word.x_min + word.x_max) / 2;
        const double slack = tolerance(word.text, kSize);
        switch (place.side) {
          case Side::kLeft:
            EXPECT_NEAR(word.x_min, label.left + kMargin, slack) << word.text;
            break;
          case Side::kRight:
            EXPECT_NEAR(word.x_max, label.right - kMargin, slack) << word.text;
            break;
          case Side::kCentre:
            EXPECT_NEAR(x, (label.left + label.right) / 2, slack) << word.text;
            break;
        }
      }
      for (int i = 0; i < labels; ++i) EXPECT_EQ(lines_per_label[i], 2) << "label " << i + 1;

      ASSERT_FALSE(hint.empty());
      std::string hint_text;
      for (const Word* word : hint) hint_text += (hint_text.empty() ? "" : " ") + word->text;
      const double hint_centre = (hint.front()->x_min + hint.back()->x_max) / 2;
      // On the 4 by 6 inch card the hint is smaller, and whole.
      EXPECT_EQ(hint_text, kHintWords);
      EXPECT_NEAR(hint_centre, layout.page_width / 2, tolerance(kHintWords, 8));
    }
  }
}

// A label's words, as the Bates text renders them, with nothing cut off.
std::multiset<std::string> WordsOf(const std::string& text) {
  std::multiset<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// On every paper, at the largest size the Bates page takes and with long texts, all of each
// label's text lies inside its label, and the hint inside the paper's printable width (a
// quarter inch from each side). pdftotext reports every glyph whether the clip shows it or
// not, so a text that passes its label shows here. The 4 by 6 inch card at 10 points is the
// sheet that read "ABC0000" on every label: its text keeps a readable size.
TEST(LabelSheetOracle, EveryLabelTextAndTheHintShowWholeOnEveryPaperUpToTheLargestSize) {
  struct Case {
    const char* bates_text;
    std::int32_t font_index;
    double size;
    std::int32_t location_bits;
    double distance;
    double least_size;  // what the 4 by 6 inch card keeps at least
  };
  // Numbers as wide as the largest count Quick Labels takes makes them.
  const Case cases[] = {
      {"ABC[bates-number:000001]", 4, 10, kLocationTop | kLocationLeft, 14.4, 8.5},
      {"Halvik Holdings v. Wexford Mutual\nCONFIDENTIAL\nHWM[bates-number:1999999001]", 5, 100,
       kLocationBottom | kLocationRight, 14.4, 0},
      {"Wexford Mutual Insurance Company\nDEF[bates-number:1999999001] (gjpqy)", 9, 100,
       kLocationBottom | kLocationLeft, 0, 0},
      {"[bates-number:1999999001]", 2, 100, kLocationTop, 100, 0},
  };
  constexpr double kTolerance = 0.01;
  constexpr double kUnprintedSide = 18;
  numerel_test::TempDir folder;
  for (std::size_t paper = 0; paper < kLabelPaperCount; ++paper) {
    const LabelPaperLayout& layout = LabelPapers()[paper].layout;
    const int labels = layout.rows * layout.columns;
    for (std::size_t c = 0; c < std::size(cases); ++c) {
      const Case& test = cases[c];
      SCOPED_TRACE(fmt::format("paper {} case {}", paper, c));
      StampOptions options = NumberedOptions(test.bates_text);
      options.font_index = test.font_index;
      options.font_size_in_points = test.size;
      options.location_bits = test.location_bits;
      options.distance_in_points = test.distance;
      const auto file = folder.path() / fmt::format("fit{}_{}.pdf", paper, c);
      WriteSheet(file, options, layout, Documents({static_cast<std::uint32_t>(labels)}),
                 kLabelsAlongRows);

      // Each label's text, drawn ahead with the same settings.
      StampSettings settings(options);
      settings.BeginDocument(u"/docs/doc1.pdf", labels);
      std::vector<std::multiset<std::string>> expected(labels), seen(labels);
      for (int i = 0; i < labels; ++i, settings.NextPage())
        expected[i] = WordsOf(settings.RenderBatesText());

      std::vector<std::string> hint;
      for (const Word& word : Words(file)) {
        ASSERT_EQ(word.page, 0u);
        if (InHintBand(word, layout)) {
          hint.push_back(word.text);
          EXPECT_GE(word.x_min, kUnprintedSide - kTolerance) << word.text;
          EXPECT_LE(word.x_max, layout.page_width - kUnprintedSide + kTolerance) << word.text;
          continue;
        }
        const int index = LabelIndexOf(word, layout, labels);
        if (index == labels) {
          ADD_FAILURE() << word.text << " lies in no label";
          continue;
        }
        seen[index].insert(word.text);
        const LabelEdges label = LabelAt(layout, kLabelsAlongRows, index);
        EXPECT_GE(word.x_min, label.left - kTolerance) << word.text;
        EXPECT_LE(word.x_max, label.right + kTolerance) << word.text;
        EXPECT_GE(word.y_min, label.top - kTolerance) << word.text;
        EXPECT_LE(word.y_max, label.bottom + kTolerance) << word.text;
        // pdftotext's word is as high as the font's ascent and descent (0.925 of the size
        // in Helvetica).
        if (paper == 3) {
          EXPECT_GE(word.y_max - word.y_min, 0.925 * test.least_size) << word.text;
        }
      }
      for (int i = 0; i < labels; ++i) EXPECT_EQ(seen[i], expected[i]) << "label " << i + 1;
      std::string hint_text;
      for (const std::string& word : hint) hint_text += (hint_text.empty() ? "" : " ") + word;
      EXPECT_EQ(hint_text, kHintWords);
    }
  }
}

// pdftotext -layout prints a page as it looks: each row of labels is one line, and the numbers
// along it show whether the labels ran along the rows or down the columns.
TEST(LabelSheetOracle, LayoutTextShowsTheRowsOfLabelsInGridOrder) {
  struct Case {
    std::size_t paper;
    std::int32_t flag;
  };
  numerel_test::TempDir folder;
  for (const Case c : {Case{0, kLabelsAlongRows}, Case{13, 1}}) {
    SCOPED_TRACE(fmt::format("paper {} flag {}", c.paper, c.flag));
    const LabelPaperLayout& layout = LabelPapers()[c.paper].layout;
    const auto file = folder.path() / fmt::format("rows{}.pdf", c.paper);
    WriteSheet(file, NumberedOptions("L[bates-number:0001]"), layout,
               Documents({static_cast<std::uint32_t>(layout.rows * layout.columns)}), c.flag);

    std::vector<std::vector<int>> expected(layout.rows);
    for (int row = 0; row < layout.rows; ++row)
      for (int column = 0; column < layout.columns; ++column)
        expected[row].push_back(1 + (c.flag == kLabelsAlongRows ? row * layout.columns + column
                                                                : column * layout.rows + row));
    std::vector<std::vector<int>> shown;
    std::istringstream text(ToolOut({"pdftotext", "-layout", file.string(), "-"}));
    const std::regex number(R"(L(\d{4}))");
    for (std::string line; std::getline(text, line);) {
      std::vector<int> numbers;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
           it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
      if (!numbers.empty()) shown.push_back(numbers);
    }
    EXPECT_EQ(shown, expected);
  }
}

constexpr const char* kStructureProbe = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
o = lambda n: pdf.get_object((n, 0))
print("catalog", o(1).Type, o(1).Pages.objgen)
print("pages", o(2).Type, len(o(2).Kids), int(o(2).Count), o(2).Kids.is_indirect)
print("mediabox", [float(x) for x in o(3)])
print("pieceinfo", o(1).PieceInfo.objgen, o(4).Numerel.objgen)
entry = o(5)
print("filename", bytes(entry.FileName).decode())
print("nums", o(6).objgen, len(o(6)), o(1).PageLabels.Nums.objgen, o(1).PageLabels.is_indirect)
print("old labels", repr(o(7)), entry.get("/PageLabels"))
font = entry.Fonts[0]
print("font", font.objgen, font.Type, font.Subtype, font.Encoding, font.BaseFont,
      int(font.FirstChar), int(font.LastChar), "/Widths" in font, len(entry.Fonts))
print("trailer", sorted(pdf.trailer.keys()))
for page in pdf.pages:
    print("page", page.obj.objgen, page.Resources.Font.BatesFont1.objgen, page.MediaBox.objgen,
          page.Contents.objgen)
)py";

TEST(LabelSheetOracle, ObjectsAreNumberedAndFilledAsTheSheetMakesThem) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "structure.pdf";
  StampOptions options = NumberedOptions("[bates-number]");
  options.page_label_pattern = "P[bates-number]";
  options.document_name_pattern = "D[doc-number]";
  options.font_index = 9;  // Courier-Bold
  const SheetRun run =
      WriteSheet(file, options, LabelPapers()[12].layout, Documents({21, 1}), kLabelsAlongRows);
  ExpectQpdfClean(file);
  const std::string probe = ToolOut({"/usr/bin/python3", "-c", kStructureProbe, file.string()});
  EXPECT_EQ(probe,
            "catalog /Catalog (2, 0)\n"
            "pages /Pages 2 2 False\n"
            "mediabox [0.0, 0.0, 595.27559, 841.889763]\n"
            "pieceinfo (4, 0) (5, 0)\n"
            "filename structure.pdf\n"
            "nums (6, 0) 2 (6, 0) False\n"
            "old labels None None\n"
            "font (8, 0) /Font /Type1 /WinAnsiEncoding /Courier-Bold 32 255 False 1\n"
            "trailer ['/Root', '/Size']\n"
            "page (9, 0) (8, 0) (3, 0) (10, 0)\n"
            "page (11, 0) (8, 0) (3, 0) (12, 0)\n");
  // The catalog's entries in the order they were set.
  EXPECT_TRUE(std::regex_search(
      run.bytes,
      std::regex(
          R"(\n1 0 obj\s*<<\s*/Type /Catalog\s*/Pages 2 0 R\s*/PieceInfo 4 0 R\s*/PageLabels <<)")))
      << run.bytes.substr(0, 400);
  // The record keeps the catalog's old page labels, a null object in a new file.
  EXPECT_TRUE(std::regex_search(run.bytes, std::regex(R"(\n7 0 obj\s*null\s*endobj)")))
      << run.bytes.substr(0, 900);
  EXPECT_TRUE(std::regex_search(run.bytes, std::regex(R"(\n5 0 obj\s*<<[^>]*/PageLabels 7 0 R)")));
  EXPECT_EQ(run.bytes.find("/Filter"), std::string::npos);
  EXPECT_EQ(run.bytes.find("/Info"), std::string::npos);
  EXPECT_EQ(std::regex_search(run.bytes, std::regex("\nxref\n")) ? 1 : 0, 1);
}

// pdftotext maps WinAnsiEncoding back to Unicode: what it prints is what the label shows.
TEST(LabelSheetOracle, TextsArriveAsTheBatesTextSaysInWinAnsiEncoding) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "texts.pdf";
  // "é", "€", a snowman (outside code page 1252), parentheses and a backslash, on two lines.
  StampOptions options =
      NumberedOptions("Caf\xC3\xA9 \xE2\x82\xAC[bates-number] \xE2\x98\x83 (a)\\b\nSecond line");
  options.location_bits = kLocationBottom | kLocationRight;
  WriteSheet(file, options, LabelPapers()[2].layout, Documents({2}), kLabelsAlongRows);
  ExpectQpdfClean(file);
  const std::string text = ToolOut({"pdftotext", "-layout", file.string(), "-"});
  EXPECT_NE(text.find("Caf\xC3\xA9 \xE2\x82\xAC"
                      "1 ? (a)\\b"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Caf\xC3\xA9 \xE2\x82\xAC"
                      "2 ? (a)\\b"),
            std::string::npos)
      << text;
  const std::vector<Word> words = Words(file);
  std::vector<const Word*> second;
  for (const Word& word : words)
    if (word.text == "Second") second.push_back(&word);
  ASSERT_EQ(second.size(), 2u);
  // The second line lies below the first, inside the first label (288 by 72 at 11.52, 36).
  EXPECT_GT(second[0]->y_min, 36 + 9);
  EXPECT_LE(second[0]->y_max, 36 + 72);
  EXPECT_LE(second[0]->x_max, 11.52 + 288 - 3 + 0.5);
}

struct GrayImage {
  int width = 0, height = 0;
  std::string pixels;  // one byte each, rows from the top
};

// The page rendered by poppler at 72 dpi, one pixel a point.
GrayImage Rendered(const std::filesystem::path& file, const std::filesystem::path& prefix) {
  ToolOut({"pdftoppm", "-r", "72", "-gray", "-singlefile", file.string(), prefix.string()});
  std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
  GrayImage image;
  std::string magic;
  int max_value = 0;
  in >> magic >> image.width >> image.height >> max_value;
  in.get();
  EXPECT_EQ(magic, "P5");
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// Ink only where the labels and the hint line are: the clipping keeps every text in its label.
TEST(LabelSheetOracle, InkLiesOnlyInsideTheLabelsAndTheHintBand) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "ink.pdf";
  StampOptions options = NumberedOptions("WIDE WIDE WIDE WIDE WIDE [bates-number]\nsecond");
  options.font_size_in_points = 14;  // wider than the label: the clip must cut it
  const LabelPaperLayout& layout = LabelPapers()[0].layout;
  WriteSheet(file, options, layout, Documents({6}), kLabelsAlongRows);
  const GrayImage image = Rendered(file, folder.path() / "ink");
  ASSERT_EQ(image.width, 612);
  ASSERT_EQ(image.height, 792);
  std::vector<int> ink_per_label(6);
  int hint_ink = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (static_cast<unsigned char>(image.pixels[y * image.width + x]) >= 128) continue;
      if (y >= image.height - 10) {  // the 8-point hint line sits 1 point above the edge
        ++hint_ink;
        continue;
      }
      bool inside = false;
      for (int label = 0; label < 6; ++label) {
        const double left = layout.left_margin + (label % 4) * layout.column_pitch;
        const double top = layout.top_margin + (label / 4) * layout.row_pitch;
        if (x >= left - 1 && x <= left + layout.label_width + 1 && y >= top - 1 &&
            y <= top + layout.label_height + 1) {
          ++ink_per_label[label];
          inside = true;
        }
      }
      EXPECT_TRUE(inside) << "ink at " << x << ", " << y;
      if (!inside) return;
    }
  }
  EXPECT_GT(hint_ink, 100);
  for (int label = 0; label < 6; ++label) EXPECT_GT(ink_per_label[label], 50) << label;
}

// A run of 200,000 pages: 2,500 sheet pages that qpdf reads through.
TEST(LabelSheetOracle, TwoHundredThousandLabelsMakeASoundFile) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "large.pdf";
  const SheetRun run =
      WriteSheet(file, NumberedOptions("L[bates-number:000001]"), LabelPapers()[0].layout,
                 Documents({150000, 0, 49999}), kLabelsAlongRows);
  EXPECT_EQ(run.labels_drawn, 200000);
  ExpectQpdfClean(file);
  EXPECT_NE(ToolOut({"pdfinfo", file.string()}).find("Pages:           2500\n"), std::string::npos);
}

}  // namespace
}  // namespace numdesk
