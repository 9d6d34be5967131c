// A page whose content the writer wrote operator by operator, read by independent readers:
// qpdf checks the file and the page's content, pdftoppm draws it.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "content_fixtures.hpp"
#include "object_fixtures.hpp"
#include "vitrel/factories.hpp"
#include "tool_output.hpp"
#include "vitrel/resource_tracker.hpp"

namespace Cos {
namespace {

using testing_support::run_tool;
using testing_support::TempFolder;
using testing_support::wide_path;
using testing_support::write_operators;

// Compared with the defaulted == channel by channel, so EXPECT_EQ can check a whole pixel at once.
struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};

// A binary PPM as pdftoppm writes it: "P6", width, height, 255, then RGB rows.
class Picture {
 public:
  // Reads the four header words, then in.get() consumes the one whitespace byte after the maximum,
  // so that tellg points at the first pixel byte. The size check expects exactly width × height ×
  // 3 bytes; a header containing comments would not parse here.
  explicit Picture(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int max = 0;
    in >> magic >> m_width >> m_height >> max;
    in.get();
    m_rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(m_rgb.size(), static_cast<std::size_t>(m_width * m_height * 3));
  }
  // (x, y) from the top left, in pixels.
  Pixel At(int x, int y) const {
    // Rows are stored top to bottom at 3 bytes a pixel, and at() throws for a position past the
    // data.
    const auto at = static_cast<std::size_t>((y * m_width + x) * 3);
    // Cast to unsigned char so bytes above 127 give 128 to 255 rather than negative values.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_rgb.at(at + i)); };
    return {byte(0), byte(1), byte(2)};
  }
  int Width() const { return m_width; }

 private:
  int m_width = 0;
  int m_height = 0;
  std::string m_rgb;
};

TEST(CosContentOracle, AnOperatorWrittenPageChecksCleanAndDraws) {
  TempFolder folder;
  const std::string path = (folder.path() / "page.pdf").string();
  const ScopedDoc file(Doc::Create(wide_path(path), false));
  const RefCPtr<Doc>& pdf = file.Get();

  const RefCPtr<Obj> font = NewDict(pdf);
  font->Set("Type", NewName(pdf, "Font"));
  font->Set("Subtype", NewName(pdf, "Type1"));
  font->Set("BaseFont", NewName(pdf, "Helvetica"));
  const RefCPtr<Obj> fonts = NewDict(pdf);
  fonts->Set("F1", pdf->AddIndirect(font));
  const RefCPtr<Obj> resources = NewDict(pdf);
  resources->Set("Font", fonts);

  // 200 x 200 points drawn at 72 dpi: one pixel a point, y counted from the top.
  // Red square at 20..100, a black inline image pixel scaled to 120..180, text at the top.
  std::stringstream content;
  // The tracker records the resources that the written operators use. Only Tf names one, F1, so
  // exactly one finding is expected, holding the fonts dictionary's reference.
  ResourceTracker tracker(resources);
  TextWriter writer(content, "\n", 79, 2);
  writer.SetOperatorOutput(true, &tracker);
  write_operators(writer, pdf,
                  "q 1 0 0 rg 20 20 80 80 re f Q "
                  "/Tag BMC BT /F1 18 Tf 20 160 Td (Numerel) Tj ET EMC "
                  "q 60 0 0 60 120 20 cm BI /W 1 /H 1 /BPC 8 /CS /G ID");
  // The inline image's one data byte is written raw between ID and EI. With 8 bits per component
  // in the gray colour space, a zero sample is black.
  writer.WriteRaw(std::string(1, '\0'));
  write_operators(writer, pdf, "EI Q");
  ASSERT_EQ(tracker.Findings().size(), 1u);
  EXPECT_EQ(tracker.Findings()[0].value, fonts->Get("F1"));

  const RefCPtr<Obj> page = NewDict(pdf);
  page->Set("Type", NewName(pdf, "Page"));
  const RefCPtr<Obj> box = NewArray(pdf);
  for (const int edge : {0, 0, 200, 200}) box->PushBack(NewNumber(pdf, edge));
  page->Set("MediaBox", box);
  page->Set("Resources", resources);
  page->Set("Contents", pdf->AddStream(content.str()));
  const RefCPtr<Obj> pages = NewDict(pdf);
  pages->Set("Type", NewName(pdf, "Pages"));
  const RefCPtr<Obj> kids = NewArray(pdf);
  kids->PushBack(pdf->AddIndirect(page));
  pages->Set("Kids", kids);
  pages->Set("Count", NewNumber(pdf, 1));
  const RefCPtr<Obj> pages_ref = pdf->AddIndirect(pages);
  page->Set("Parent", pages_ref);
  // Object 1 is the catalog the document starts with, and it gets its type and page tree here.
  const RefCPtr<Obj> catalog = pdf->GetObject({1, 0});
  catalog->Set("Type", NewName(pdf, "Catalog"));
  catalog->Set("Pages", pages_ref);
  pdf->Save("%PDF-1.4\n");

  const auto check = run_tool({"qpdf", "--check", path});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.out;

  // The picture is read from the tool's standard output.
  const auto drawn = run_tool({"pdftoppm", "-r", "72", path});
  ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
  EXPECT_EQ(drawn.err, "") << "the reader met nothing it had to skip";
  const Picture picture(drawn.out);
  ASSERT_EQ(picture.Width(), 200);
  // PDF y runs up and picture y runs down, so a picture row is 200 minus the PDF y. The square
  // covers rows 100 to 180, and the image (cm 60 0 0 60 120 20) covers rows and columns 120 to
  // 180, so (110, 110) lies in the gap.
  EXPECT_EQ(picture.At(60, 140), (Pixel{255, 0, 0})) << "inside the red square";
  EXPECT_EQ(picture.At(150, 150), (Pixel{0, 0, 0})) << "inside the inline image";
  EXPECT_EQ(picture.At(110, 110), (Pixel{255, 255, 255})) << "between them";
  bool text_drawn = false;
  // Text on baseline y 160 in PDF, row 40 in the picture, puts the 18-point glyphs just above that
  // row. Any pixel there with red below 128 counts as drawn.
  for (int x = 20; x < 100 && !text_drawn; ++x)
    for (int y = 25; y < 40 && !text_drawn; ++y) text_drawn = picture.At(x, y).r < 128;
  EXPECT_TRUE(text_drawn) << "the text's glyphs are on the page";
}

}  // namespace
}  // namespace Cos
