// Text objects written by the sizer on a real page, read back by poppler's pdftotext with its
// own metrics of the standard fonts: each word's box must be as wide as the sizer measured it,
// sit where its alignment puts it, and lie one leading below the line before.
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fonts/base_font_metrics.hpp"
#include "fonts/fontsizer.hpp"
#include "vitrel/doc.hpp"
#include "vitrel/factories.hpp"
#include "platform/utf8.hpp"
#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"

namespace numdesk::pdf {
namespace {

// One text object of the page: its lines are single words, so pdftotext's word boxes are the
// lines' boxes.
struct Block {
  int font_index;
  const char* resource;  // the page's name for the font
  double point_size;
  double leading;
  int alignment;
  double x, y;       // the first baseline's origin
  double box_width;  // 0: the widest line's, as label sheets line up the lines of a label
  std::vector<std::string> lines;  // WinAnsiEncoding bytes
  std::vector<std::string> shown;  // the same words as pdftotext prints them (UTF-8)
};

struct WordBox {
  std::string text;
  double x_min, y_min, x_max, y_max;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

Fontsizer SizerOf(const Block& block) {
  return Fontsizer(&GetBaseFontMetrics(block.font_index), block.point_size, block.leading);
}

double BoxWidth(const Block& block) {
  return block.box_width > 0 ? block.box_width : SizerOf(block).Measure(Joined(block.lines)).width;
}

// The block's text object, its origin set inside it before the first line.
std::string TextObject(const Block& block) {
  std::ostringstream out;
  SizerOf(block).Write(Joined(block.lines), block.resource, out, block.alignment, BoxWidth(block));
  std::string written = out.str();
  EXPECT_TRUE(written.starts_with("BT\n")) << written;
  return written.insert(3, fmt::format("{} {} Td\n", block.x, block.y));
}

// Writes the one-page document through the desktop's own PDF library, as the label sheets do.
void WritePage(const std::filesystem::path& path, const std::vector<Block>& blocks) {
  std::string content;
  for (const Block& block : blocks) content += TextObject(block);
  const Cos::RefCPtr<Cos::Doc> doc =
      Cos::Doc::Create(platform::bytes_to_utf16(path.native()), false);
  const Cos::ScopedDoc closed_at_the_end(doc);
  const auto name = [&](std::string_view text) { return Cos::NewName(doc, text); };
  const auto number = [&](std::int32_t value) { return Cos::NewNumber(doc, value); };

  const Cos::RefCPtr<Cos::Obj> fonts = Cos::NewDict(doc);
  for (const Block& block : blocks) {
    const Cos::RefCPtr<Cos::Obj> font = Cos::NewDict(doc);
    font->Set("Type", name("Font"));
    font->Set("Subtype", name("Type1"));
    font->Set("BaseFont", name(GetBaseFontMetrics(block.font_index).PostScriptName()));
    font->Set("Encoding", name("WinAnsiEncoding"));
    fonts->Set(block.resource, font);
  }
  const Cos::RefCPtr<Cos::Obj> resources = Cos::NewDict(doc);
  resources->Set("Font", fonts);
  const Cos::RefCPtr<Cos::Obj> media_box = Cos::NewArray(doc);
  for (const std::int32_t value : {0, 0, 612, 792}) media_box->PushBack(number(value));

  const Cos::RefCPtr<Cos::Obj> pages = doc->AddIndirect(Cos::NewDict(doc));
  const Cos::RefCPtr<Cos::Obj> page = Cos::NewDict(doc);
  page->Set("Type", name("Page"));
  page->Set("Parent", pages);
  page->Set("MediaBox", media_box);
  page->Set("Resources", resources);
  page->Set("Contents", doc->AddStream(content));
  const Cos::RefCPtr<Cos::Obj> kids = Cos::NewArray(doc);
  kids->PushBack(doc->AddIndirect(page));
  pages->Set("Type", name("Pages"));
  pages->Set("Kids", kids);
  pages->Set("Count", number(1));
  const Cos::RefCPtr<Cos::Obj> catalog = doc->GetObject({1, 0});
  catalog->Set("Type", name("Catalog"));
  catalog->Set("Pages", pages);
  doc->Save("%PDF-1.4\n");
}

std::vector<WordBox> WordBoxes(const std::string& pdf_path) {
  const numerel_test::ToolOutput run =
      numerel_test::run_tool_capturing({"pdftotext", "-bbox", pdf_path, "-"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<WordBox> boxes;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), word);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    boxes.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return boxes;
}

TEST(FontsizerPage, PdftotextFindsTheMeasuredWordsWhereTheAlignmentPutsThem) {
  const std::vector<Block> blocks = {
      {4,
       "F1",
       12,
       12,
       kAlignLeft,
       72,
       720,
       0,
       {"AVATAR", "Toward", "WAVY"},
       {"AVATAR", "Toward", "WAVY"}},
      {0,
       "F2",
       14,
       18,
       kAlignRight,
       72,
       600,
       250,
       {"Yearly", "AVOW", "T."},
       {"Yearly", "AVOW", "T."}},
      {8, "F3", 10, 11, kAlignCentre, 300, 480, 180, {"ABC", "ABCDEFG"}, {"ABC", "ABCDEFG"}},
      {5,
       "F4",
       16,
       20,
       kAlignRight,
       72,
       360,
       0,
       {"Caf\xE9", "Tr\xE8s-long"},
       {"Caf\xC3\xA9", "Tr\xC3\xA8s-long"}},
  };
  numerel_test::TempDir folder;
  const auto file = folder.path() / "fontsizer.pdf";
  WritePage(file, blocks);
  const numerel_test::ToolOutput check =
      numerel_test::run_tool_capturing({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;

  const std::vector<WordBox> boxes = WordBoxes(file.string());
  std::size_t next = 0;
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.resource);
    const Fontsizer sizer = SizerOf(block);
    const double box_width = BoxWidth(block);
    for (std::size_t line = 0; line < block.lines.size(); ++line, ++next) {
      ASSERT_LT(next, boxes.size()) << "pdftotext found fewer words";
      const WordBox& box = boxes[next];
      SCOPED_TRACE(box.text);
      EXPECT_EQ(box.text, block.shown[line]);
      const double width = sizer.Measure(block.lines[line]).width;
      EXPECT_NEAR(box.x_max - box.x_min, width, 0.5);
      const double left = block.x + (block.alignment == kAlignRight    ? box_width - width
                                     : block.alignment == kAlignCentre ? (box_width - width) / 2
                                                                       : 0);
      EXPECT_NEAR(box.x_min, left, 0.5);
      if (block.alignment == kAlignRight) {
        EXPECT_NEAR(box.x_max, block.x + box_width, 0.5);
      }
      if (line > 0) {
        EXPECT_NEAR(box.y_min - boxes[next - 1].y_min, block.leading, 0.5);
      }
    }
  }
  EXPECT_EQ(next, boxes.size()) << "pdftotext found more words";
}

}  // namespace
}  // namespace numdesk::pdf
