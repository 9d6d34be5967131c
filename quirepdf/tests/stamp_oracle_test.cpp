// Text blocks written onto pages of every rotation, checked with independent tools: pdftotext
// must find each block on its page, in the corner it was placed in as the page is displayed
// and as wide as we measured it; qpdf must find the saved file sound.
#include <charconv>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "cos/save.hpp"
#include "page_fixtures.hpp"
#include "pdf/base_font.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/font_registry.hpp"
#include "pdf/page_attributes.hpp"
#include "pdf/page_geometry.hpp"
#include "pdf/text_layout.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::pdf {
namespace {

using cos::literals::operator""_n;
using quirepdf::testing::PdfBuilder;
using quirepdf::testing::run_tool_capturing;
using quirepdf::testing::TempDir;

constexpr double kFontSize = 12;
constexpr double kDistance = 30;

// Four pages, turned by 0, 90, 180 and 270 degrees, with boxes away from the origin, a crop
// box, and all four ways of holding content; pages 1 and 2 share one /Contents array.
std::string rotated_pages_pdf() {
  PdfBuilder pdf;
  const std::string original = "BT /F0 10 Tf 200 400 Td (Original) Tj ET";
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(2,
              "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4"
              "/Resources<</Font<</F0 7 0 R>>>>/MediaBox[0 0 612 792]>>")
      .object(3, "<</Type/Page/Parent 2 0 R/Contents 8 0 R>>")
      .object(4, "<</Type/Page/Parent 2 0 R/Rotate 90/Contents 8 0 R>>")
      .object(5,
              "<</Type/Page/Parent 2 0 R/Rotate 180/MediaBox[0 0 595 842]"
              "/CropBox[10 20 585 822]/Contents 9 0 R>>")
      .object(6, "<</Type/Page/Parent 2 0 R/Rotate 270/MediaBox[50 50 662 842]/Contents[9 0 R]>>")
      .object(7, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>")
      .object(8, "[9 0 R]")
      .object(9, fmt::format("<</Length {}>>stream\n{}\nendstream", original.size(), original));
  const auto xref = pdf.classic_xref("/Size 10/Root 1 0 R");
  return pdf.startxref(xref).bytes();
}

struct Position {
  std::string_view name;
  bool top;
  Alignment alignment;
};
constexpr Position kPositions[] = {
    {"TL", true, Alignment::Left},    {"TC", true, Alignment::Center},
    {"TR", true, Alignment::Right},   {"BL", false, Alignment::Left},
    {"BC", false, Alignment::Center}, {"BR", false, Alignment::Right},
};

// The texts to stamp on a page (numbered from 1), each with its position.
using PageTexts = std::function<std::vector<std::pair<Position, std::string>>(int)>;

// What we wrote: a word, its page, where it was put and how wide we measured it.
struct Stamp {
  int page;
  Position position;
  double width;
};

// Stamps every page with the text the caller makes for it, in the way the engine does: the
// page's content in q/Q, then each block under its own matrix, in a font of our own.
platform::Result<void> stamp_pages(cos::Document& document, const std::string& font_name,
                                   const PageTexts& texts, std::map<std::string, Stamp>& stamps) {
  const BaseFontMetrics& metrics = lookup_base_font(font_name)->get();
  const cos::Id font{document.reserve_object_number(), 0};
  if (auto registered = mutate_font_registry(document, font_name, font); !registered)
    return registered;
  SharedContents shared;
  int page = 0;
  return walk_pages(
      document, {}, [&](cos::Document& d, PageStack& stack) -> platform::Result<void> {
        ++page;
        std::string back = "Q\n";
        for (const auto& [position, text] : texts(page)) {
          StringSink block;
          auto size = write_text_block(
              text, {"NumerelF1"_n, metrics, kFontSize, kFontSize, position.alignment}, block);
          if (!size) return platform::fail(std::move(size.error()));
          auto placed = place_text_block(
              d, stack,
              {size->width, size->height, position.top, position.alignment, kDistance, kFontSize});
          if (!placed) return platform::fail(std::move(placed.error()));
          StringSink matrix;
          if (auto written = write_matrix(*placed, matrix); !written)
            return platform::fail(written.error());
          back += "q " + matrix.bytes() + " cm\n" + block.bytes() + "Q\n";
          stamps[text] = Stamp{page, position, size->width};
        }
        auto resource = mutate_page_attribute(
            d, stack, {"Resources", "Font", "NumerelF1"}, {.create = true},
            [&](cos::Document&, cos::Object& value) -> platform::Result<void> {
              value = cos::Object(font);
              return {};
            });
        if (!resource) return resource;
        return wrap_page_contents(d, "q\n", stack, std::move(back), shared);
      });
}

// Writes the fixture, stamps it and saves the update into the same file.
std::filesystem::path stamped_file(const TempDir& folder, const std::string& font_name,
                                   const PageTexts& texts, std::map<std::string, Stamp>& stamps) {
  const auto path = folder.write("stamped.pdf", rotated_pages_pdf());
  auto document = cos::Document::open(path);
  EXPECT_TRUE(document.has_value());
  if (!document) return path;
  auto stamped = stamp_pages(*document, font_name, texts, stamps);
  EXPECT_TRUE(stamped.has_value()) << stamped.error().text();
  document->compact_new_objects();
  auto rng = cos::boxed_thread_rng();
  auto saved = cos::save_changes(*document, "", *rng);
  EXPECT_TRUE(saved.has_value()) << saved.error().text();
  return path;
}

void expect_sound_pdf(const std::filesystem::path& path) {
  const auto check = run_tool_capturing({"qpdf", "--check", path.string()});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.out;
  const auto text = run_tool_capturing({"pdftotext", path.string(), "-"});
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_EQ(text.err, "") << "pdftotext complained";
}

// One word of `pdftotext -cropbox -bbox`: in the page as displayed, from the crop box's top-left
// corner, y growing downwards. The page's width and height are those of the unturned crop box.
struct Word {
  int page;
  double page_width, page_height;
  double x_min, y_min, x_max, y_max;
};

double attribute(std::string_view line, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return -1;
  double value = -1;
  const char* begin = line.data() + at + key.size();
  std::from_chars(begin, line.data() + line.size(), value);
  return value;
}

std::multimap<std::string, Word> words_of(const std::filesystem::path& pdf, const TempDir& folder) {
  const auto html = folder.path() / "words.html";
  const auto run =
      run_tool_capturing({"pdftotext", "-cropbox", "-bbox", pdf.string(), html.string()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::multimap<std::string, Word> words;
  int page = 0;
  double width = 0, height = 0;
  std::string_view rest;
  const std::string text = testing::read_file(html);
  rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.find("<page ") != std::string_view::npos) {
      ++page;
      width = attribute(line, "width");
      height = attribute(line, "height");
    } else if (line.find("<word ") != std::string_view::npos) {
      const std::size_t open = line.find('>') + 1;
      const std::string word(line.substr(open, line.find("</word>") - open));
      words.emplace(word,
                    Word{page, width, height, attribute(line, "xMin"), attribute(line, "yMin"),
                         attribute(line, "xMax"), attribute(line, "yMax")});
    }
  }
  return words;
}

TEST(StampOracle, BlocksSitWhereTheyWerePlacedOnEveryRotation) {
  TempDir folder;
  std::map<std::string, Stamp> stamps;
  const auto path = stamped_file(
      folder, "Helvetica",
      [](int page) {
        std::vector<std::pair<Position, std::string>> texts;
        for (const Position& position : kPositions)
          texts.emplace_back(position, fmt::format("P{}{}-AVAToWay", page, position.name));
        return texts;
      },
      stamps);
  expect_sound_pdf(path);

  const auto words = words_of(path, folder);
  EXPECT_EQ(words.count("Original"), 4u);
  ASSERT_EQ(stamps.size(), 24u);
  for (const auto& [text, stamp] : stamps) {
    SCOPED_TRACE(text);
    ASSERT_EQ(words.count(text), 1u) << "each stamp once, on its own page only";
    const Word& word = words.find(text)->second;
    EXPECT_EQ(word.page, stamp.page);
    // The fixture turns pages 2 and 4 by a quarter.
    const bool quarter_turn = stamp.page % 2 == 0;
    const double view_width = quarter_turn ? word.page_height : word.page_width;
    const double view_height = quarter_turn ? word.page_width : word.page_height;
    const double expected_x = stamp.position.alignment == Alignment::Left ? kDistance
                              : stamp.position.alignment == Alignment::Right
                                  ? view_width - stamp.width - kDistance
                                  : (view_width - stamp.width) / 2;
    EXPECT_NEAR(word.x_min, expected_x, 1.0);
    EXPECT_NEAR(word.x_max - word.x_min, stamp.width, 1.0);
    // The baseline, counted from the displayed top edge, lies inside the word's box.
    const double baseline = stamp.position.top ? kDistance + kFontSize : view_height - kDistance;
    EXPECT_LT(word.y_min, baseline);
    EXPECT_GT(word.y_max, baseline);
    EXPECT_LT(word.y_max - word.y_min, 2 * kFontSize) << "upright, not turned";
  }
}

TEST(StampOracle, NonAsciiTextShowsItsOwnGlyphs) {
  TempDir folder;
  std::map<std::string, Stamp> stamps;
  const std::string text =
      "Caf\xC3\xA9 \xC3\x98rsted \xE2\x82\xAC"
      "12 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D";
  const auto path = stamped_file(
      folder, "Times-Roman",
      [&](int page) {
        std::vector<std::pair<Position, std::string>> texts;
        if (page == 1) texts.emplace_back(kPositions[4], text);
        return texts;
      },
      stamps);
  expect_sound_pdf(path);
  const auto extracted =
      run_tool_capturing({"pdftotext", "-f", "1", "-l", "1", path.string(), "-"});
  EXPECT_NE(extracted.out.find(text), std::string::npos) << extracted.out;
}

}  // namespace
}  // namespace quirepdf::pdf
