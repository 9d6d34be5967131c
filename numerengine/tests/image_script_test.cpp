// The script that stamps an image, compared as text, and its words as convert receives them.
#include "magick/image_script.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_fixtures.hpp"
#include "magick/convert_arguments.hpp"

namespace numerengine::magick {
namespace {

using testing::stamp_request;
using testing::stamp_spec;

// Letter size at 300 pixels per inch, as identify describes it.
const PageInfo kLetter{"LZW", 2550, 3300, 300, 300, 300.0f / 72.0f, 0};

std::string quoted(std::string_view text, Quoting quoting) {
  std::string out;
  write_quoted(out, text, quoting);
  return out;
}

std::string extent(std::string_view font, const numerel::StampSpec& spec, const PageInfo& page) {
  std::string out;
  write_extent_geometry(out, font, spec, page);
  return out;
}

TEST(ImageScript, ThreeFramesTwoSpecs) {
  const numerel::StampRequest request =
      stamp_request("/docs/scan.tif", "Helvetica",
                    {stamp_spec("ABC 0001", numerel::TopCenter, 12, 36, true),
                     stamp_spec("ABC 0002", numerel::BottomRight, 10, 18, false)});
  const std::string script =
      image_script(request, "/docs/scan.tif", "Arial", {kLetter, kLetter, kLetter},
                   "scan-abcdefghij.tif", "/docs/scan-0123456789.tif");
  EXPECT_EQ(script,
            "\"/docs/scan.tif\" -font \"Arial\" -fill black\n"
            "( -clone 0 -auto-orient  -set comment \"NumerelUndo:scan-abcdefghij.tif\""
            " -gravity south -extent 2707x3504  -pointsize 50 -gravity north"
            " -annotate +150+150 \"ABC 0001\" -alpha off -compress LZW )\n"
            " -swap 0,-1 +delete\n"
            "( -clone 1 -auto-orient  -pointsize 41.666664 -gravity southeast"
            " -annotate +75+75 \"ABC 0002\" -alpha off -compress LZW )\n"
            " -swap 1,-1 +delete\n"
            " -write \"/docs/scan-0123456789.tif\"");

  // More specs than frames: only the frames are stamped.
  EXPECT_EQ(image_script(request, "/docs/scan.tif", "Arial", {kLetter}, "b", "/docs/c.tif")
                .find("-clone 1"),
            std::string::npos);
}

// Drawing adds an alpha channel, draws no ink on CMYK and leaves a palette frame without its
// palette: what each kind of frame gets.
TEST(ImageScript, EachFrameKeepsItsKind) {
  const auto with_kind = [](std::string compression, std::string colour_space, bool alpha,
                            bool progressive, std::string photometric) {
    PageInfo page = kLetter;
    page.compression = std::move(compression);
    page.colour_space = std::move(colour_space);
    page.has_alpha = alpha;
    page.progressive = progressive;
    page.photometric = std::move(photometric);
    return page;
  };
  const struct {
    const char* name;
    PageInfo page;
    std::string before_size;  // between the canvas and " -pointsize"
    std::string after_text;   // between the stamp text and " -compress"
  } cases[] = {
      // Drawn on a transparent band of the frame's width, laid over the frame's bottom: 36
      // points from the edge (150 pixels) and two 12-point lines (200 pixels) high.
      {"G4 bilevel", with_kind("Group4", "Gray", false, false, "min-is-white"),
       " ( -size 2550x350 xc:none", " ) -gravity south -composite -alpha off"},
      {"RGB with alpha", with_kind("LZW", "sRGB", true, false, "RGB"), "", ""},
      {"CMYK", with_kind("JPEG", "CMYK", false, false, ""), " -negate", " -negate -alpha off"},
      {"YCbCr JPEG in TIFF", with_kind("JPEG", "sRGB", false, false, "YCBCR"), "",
       " -alpha off -colorspace YCbCr -evaluate add 0.2%"},
      // Kept in colour even where its pixels are grey.
      {"progressive JPEG", with_kind("JPEG", "sRGB", false, true, ""), "",
       " -alpha off -type TrueColor -interlace JPEG"},
      {"palette", with_kind("LZW", "sRGB", false, false, "palette"), " +antialias",
       " -antialias -alpha off +dither -type Palette +type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script =
        image_script(stamp_request("/d/a.tif", "F", {stamp_spec("A 1")}), "/d/a.tif", "F", {c.page},
                     "a-0123456789.tif", "/d/a-abcdefghij.tif");
    EXPECT_NE(script.find("\"NumerelUndo:a-0123456789.tif\"" + c.before_size + " -pointsize "),
              std::string::npos)
        << script;
    // A single frame is stamped in place.
    EXPECT_NE(script.find("\"A 1\"" + c.after_text + " -compress " + c.page.compression + "\n"),
              std::string::npos)
        << script;
  }
}

// ImageMagick takes the compression for the whole file, and writes a JPEG-in-TIFF frame that it
// does not draw on uncompressed.
TEST(ImageScript, CompressionIsNamedOnlyWhenTheFramesShareIt) {
  PageInfo rgb = kLetter;
  rgb.compression = "JPEG";
  rgb.photometric = "RGB";
  PageInfo ycbcr = rgb;
  ycbcr.photometric = "YCBCR";
  const numerel::StampRequest one_spec = stamp_request("/d/a.tif", "F", {stamp_spec("A 1")});
  const std::string shared = image_script(one_spec, "/d/a.tif", "F", {rgb, rgb, ycbcr},
                                          "a-0123456789.tif", "/d/a-abcdefghij.tif");
  EXPECT_NE(shared.find("\"A 1\" -alpha off -compress JPEG )\n -swap 0,-1 +delete\n"
                        "( -clone 1 -compress JPEG )\n -swap 1,-1 +delete\n"
                        "( -clone 2 -colorspace YCbCr -evaluate add 0.2% -compress JPEG )\n"
                        " -swap 2,-1 +delete\n -write "),
            std::string::npos)
      << shared;

  PageInfo g4 = kLetter;
  g4.compression = "Group4";
  const std::string mixed = image_script(one_spec, "/d/a.tif", "F", {g4, ycbcr, kLetter},
                                         "a-0123456789.tif", "/d/a-abcdefghij.tif");
  EXPECT_EQ(mixed.find("-compress"), std::string::npos) << mixed;
  EXPECT_EQ(mixed.find("YCbCr"), std::string::npos) << mixed;
  EXPECT_NE(mixed.find("\"A 1\" -alpha off )\n -swap 0,-1 +delete\n -write "), std::string::npos)
      << mixed;
}

TEST(ImageScript, NoSpecsCopyWithoutComment) {
  EXPECT_EQ(image_script(stamp_request("/d/a.jpg", "Courier", {}), "/d/a.jpg", "Courier", {kLetter},
                         "a-0123456789.jpg", "/d/a-abcdefghij.jpg"),
            "\"/d/a.jpg\" -font \"Courier\" -fill black\n -write \"/d/a-abcdefghij.jpg\"");
}

// "magick -script" reads these bytes as they are: a name that is not UTF-8 keeps its bytes.
TEST(ImageScript, NamesThatAreNotUtf8KeepTheirBytes) {
  EXPECT_EQ(
      image_script(stamp_request("/d/caf\xe9.jpg", "Courier", {}), "/d/caf\xe9.jpg", "/f/\xff.ttf",
                   {kLetter}, "caf\xe9-0123456789.jpg", "/d/caf\xe9-abcdefghij.jpg"),
      "\"/d/caf\xe9.jpg\" -font \"/f/\xff.ttf\" -fill black\n"
      " -write \"/d/caf\xe9-abcdefghij.jpg\"");
}

TEST(ImageScript, QuotingByWhatImageMagickDoesWithTheValue) {
  const struct {
    std::string text;
    Quoting quoting;
    std::string written;
  } cases[] = {
      {"q\"b\\p%l\nc\rd", Quoting::Text, R"("q\"b\\p%%l\nc\rd")"},
      {"q\"b\\p%l\nc\rd", Quoting::Plain, R"("q\"b\\p%l\nc\rd")"},
      {"/d/50%d.jpg", Quoting::OutputPath, R"("/d/50%%d.jpg")"},
      {"/d/50%d.jpg", Quoting::Plain, R"("/d/50%d.jpg")"},
      // A leading "@" would make ImageMagick draw the named file's contents.
      {"@/etc/hostname", Quoting::Text, R"("\@/etc/hostname")"},
      {" \t@x", Quoting::Text, "\" \t\\@x\""},
      {"\n@x", Quoting::Text, R"("\n\@x")"},
      {"a@x @y", Quoting::Text, R"("a@x @y")"},
      {"@x", Quoting::Plain, R"("@x")"},
      {"", Quoting::Text, R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.text, c.quoting), c.written) << c.text;
}

TEST(ImageScript, DodgeBandAndWidth) {
  const PageInfo turned{"JPEG", 3300, 2550, 300, 300, 300.0f / 72.0f, 1};
  const PageInfo wide_density{"None", 600, 800, 200, 100, 100.0f / 72.0f, 0};
  const struct {
    const char* font;
    numerel::StampSpec spec;
    PageInfo page;
    const char* written;
  } cases[] = {
      {"Helvetica", stamp_spec("x", numerel::TopCenter, 12, 36), kLetter,
       " -gravity south -extent 2707x3504 "},
      // Courier's lines are 1.2 sizes tall: a band of 50.4 points.
      {"Courier-Bold", stamp_spec("x", numerel::TopLeft, 12, 36), kLetter,
       " -gravity south -extent 2712x3510 "},
      // The band goes to the bottom for the bottom locations and any unknown one.
      {"Helvetica", stamp_spec("x", numerel::BottomLeft, 12, 36), kLetter,
       " -gravity north -extent 2707x3504 "},
      {"Helvetica", stamp_spec("x", static_cast<numerel::Location>(17), 12, 36), kLetter,
       " -gravity north -extent 2707x3504 "},
      // A quarter turn is undone before the extent: the displayed page is letter again.
      {"Helvetica", stamp_spec("x", numerel::TopRight, 12, 36), turned,
       " -gravity south -extent 2707x3504 "},
      // Four lines: CR LF counts once, a lone CR and a lone LF once each. 36 + 4 x 13 = 88.
      {"Helvetica", stamp_spec("a\r\nb\nc\rd", numerel::BottomCenter, 12, 36), kLetter,
       " -gravity north -extent 2833x3666 "},
      // The width grows with the height in the displayed proportion, densities included.
      {"Helvetica", stamp_spec("x", numerel::BottomCenter, 12, 59), wide_density,
       " -gravity north -extent 750x900 "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(extent(c.font, c.spec, c.page), c.written) << c.font << " " << c.spec.DebugString();
}

TEST(ImageScript, GravityPointSizeAndOffset) {
  EXPECT_EQ(gravity_of(numerel::BottomCenter), "south");
  EXPECT_EQ(gravity_of(numerel::TopLeft), "northwest");
  EXPECT_EQ(gravity_of(numerel::TopCenter), "north");
  EXPECT_EQ(gravity_of(numerel::TopRight), "northeast");
  EXPECT_EQ(gravity_of(numerel::BottomLeft), "southwest");
  EXPECT_EQ(gravity_of(numerel::BottomRight), "southeast");
  EXPECT_EQ(gravity_of(6), "south");
  EXPECT_EQ(gravity_of(-1), "south");

  const PageInfo unit{"None", 100, 100, 72, 72, 1, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float size;
    float distance;
    const char* written;
  } cases[] = {
      {7.5f, 10.9f, " -pointsize 7.5 -gravity south -annotate +10+10 "},
      {0.00001f, -3, " -pointsize 0.00001 -gravity south -annotate +0+0 "},
      {3e9f, nan, " -pointsize 3000000000 -gravity south -annotate +0+0 "},
      {12, 1e12f, " -pointsize 12 -gravity south -annotate +4294967295+4294967295 "},
  };
  for (const auto& c : cases) {
    const std::string script = image_script(
        stamp_request("/a.tif", "F", {stamp_spec("t", numerel::BottomCenter, c.size, c.distance)}),
        "/a.tif", "F", {unit}, "b", "/c.tif");
    EXPECT_NE(script.find(std::string(c.written) + "\"t\""), std::string::npos) << c.written << "\n"
                                                                                << script;
  }
}

TEST(ConvertArguments, FileNamesLoseTheirEscapesTextsKeepThem) {
  const numerel::StampRequest request =
      stamp_request("/d/my \"scan\" 100%.tif", "F",
                    {stamp_spec("@/etc/hostname 50% \"\\ \n", numerel::TopLeft, 12, 36)});
  const std::string script =
      image_script(request, "/d/my \"scan\" 100%.tif", "/fonts/A \\ B.ttf",
                   {PageInfo{"None", 100, 100, 72, 72, 1, 0}}, "my \"scan\" 100%-0123456789.tif",
                   "/d/my \"scan\" 100%-abcdefghij.tif");
  auto arguments = convert_arguments(script);
  ASSERT_TRUE(arguments) << arguments.error().text();
  EXPECT_EQ(
      *arguments,
      (std::vector<std::string>{
          "/d/my \"scan\" 100%.tif", "-font", "/fonts/A \\ B.ttf", "-fill", "black",
          // One frame alone is stamped in place, with no copy of its pixels.
          "-auto-orient", "-set", "comment",
          // ImageMagick undoes these escapes itself when it reads the texts.
          R"(NumerelUndo:my \"scan\" 100%%-0123456789.tif)", "-pointsize", "12", "-gravity",
          "northwest", "-annotate", "+36+36", R"(\@/etc/hostname 50%% \"\\ \n)", "-alpha", "off",
          "-compress", "None", "-write", "/d/my \"scan\" 100%%-abcdefghij.tif", "null:"}));
}

TEST(ConvertArguments, TextOurScriptsNeverHoldIsRefused) {
  for (const std::string& script :
       {std::string("\"/a.tif"), std::string("\"/a.tif\"x"), std::string("a\"b"),
        std::string("\"a\\"), std::string("\"a\0b\"", 5)}) {
    auto arguments = convert_arguments(script);
    ASSERT_FALSE(arguments) << script;
    EXPECT_EQ(arguments.error().kind(), platform::IoErrorKind::InvalidData);
  }
  EXPECT_EQ(convert_arguments(" \n"), (std::vector<std::string>{"null:"}));
}

}  // namespace
}  // namespace numerengine::magick
