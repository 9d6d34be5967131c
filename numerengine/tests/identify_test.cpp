// Image identification: the lines that identify prints become PageInfo (resolution per inch,
// misstated densities, rotation), failures get the codes the client expects, and the right
// program runs on the image that the engine opened, within its time.
#include "magick/identify.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_fixtures.hpp"
#include "platform/log.hpp"
#include "server/error_translation.hpp"

namespace numerengine::magick {
namespace {

using platform::log::Level;
using testing::ScopedEnv;
using testing::TempDir;

PageInfo single_page(std::string_view output) {
  auto pages = parse_identify_output(output);
  EXPECT_TRUE(pages) << output;
  if (!pages || pages->size() != 1) {
    ADD_FAILURE() << "expected one page from: " << output;
    return {};
  }
  return pages->front();
}

numerel::ErrorCode code_of(platform::ErrorChain error) {
  return numerlib::server::from_error_chain(std::move(error)).code();
}

// An image of 10 by 20 pixels, dir/image.jpg, and a stand-in for ImageMagick 7's program in
// dir/magick-home that runs the shell script `body`; returns that folder.
std::filesystem::path image_and_magick(const TempDir& dir, const std::string& body) {
  testing::make_image({"-size", "10x20", "xc:white"}, dir / "image.jpg");
  const auto home = dir / "magick-home";
  std::filesystem::create_directory(home);
  testing::write_file(home / "magick", "#!/bin/sh\n" + body);
  std::filesystem::permissions(home / "magick", std::filesystem::perms::owner_all);
  return home;
}

TEST(IdentifyOutput, ResolutionScaleAndTheElevenInchRule) {
  platform::log::Capture capture(Level::Trace);
  // 11 inches exactly is not tall.
  const PageInfo letter = single_page("JPEG 2550 3300 300 300 Undefined PixelsPerInch\n");
  EXPECT_EQ(letter.compression, "JPEG");
  EXPECT_EQ(letter.width, 2550.0f);
  EXPECT_EQ(letter.height, 3300.0f);
  EXPECT_EQ(letter.x_resolution, 300.0f);
  EXPECT_EQ(letter.y_resolution, 300.0f);
  EXPECT_EQ(letter.scale, 300.0f / 72.0f);
  EXPECT_TRUE(capture.messages(Level::Trace, "numerengine::magick").empty());

  // The same pixels claimed at 72 per inch: 45.8 inches, treated as 11.
  const PageInfo tall = single_page("JPEG 2550 3300 72 72 Undefined PixelsPerInch\n");
  EXPECT_EQ(tall.x_resolution, 300.0f);
  EXPECT_EQ(tall.y_resolution, 300.0f);
  EXPECT_EQ(tall.scale, 4.1666665f);
  EXPECT_EQ(
      capture.messages(Level::Trace, "numerengine::magick"),
      std::vector<std::string>{"Page claimed to be 45.833332 inches tall.  Pretending it's 11."});

  // Each direction is scaled alike, and text by the vertical resolution: 20 inches claimed.
  const PageInfo tall_x = single_page("JPEG 100 4000 150 200");
  EXPECT_FLOAT_EQ(tall_x.x_resolution, 150.0f * 20 / 11);
  EXPECT_FLOAT_EQ(tall_x.y_resolution, 4000.0f / 11);
  EXPECT_FLOAT_EQ(tall_x.scale, 4000.0f / 11 / 72);

  // Paper up to tabloid's 17 inches, and a scanner's margin, keeps the resolution it states.
  for (const char* line :
       {"Group4 2550 4200 300 300", "Group4 3300 5100 300 300", "Group4 3300 5400 300 300"}) {
    const PageInfo paper = single_page(line);
    EXPECT_EQ(paper.y_resolution, 300.0f) << line;
    EXPECT_EQ(paper.scale, 300.0f / 72.0f) << line;
  }
  EXPECT_EQ(capture.messages(Level::Trace, "numerengine::magick").size(), 2u);
}

TEST(IdentifyOutput, DensitiesPerCentimetreBecomePerInch) {
  const PageInfo page = single_page("None 50 60 118.11 39.37 TopLeft PixelsPerCentimeter");
  EXPECT_EQ(page.x_resolution, 118.11f * 2.54f);
  EXPECT_EQ(page.y_resolution, 39.37f * 2.54f);
  EXPECT_EQ(page.scale, 39.37f * 2.54f / 72.0f);
  EXPECT_EQ(single_page("None 50 60 118 118 TopLeft Undefined").x_resolution, 118.0f);
}

TEST(IdentifyOutput, RotationFromTheOrientation) {
  const struct {
    const char* orientation;
    int rotation;
  } cases[] = {
      {"", 0},         {"1", 0},        {"6", 1},           {"3", 2},
      {"8", 3},        {"5", 0},        {"2", 0},           {"-1", 0},
      {"+6", 1},       {"6x", 0},       {"99999999999", 0}, {"Undefined", 0},
      {"TopLeft", 0},  {"RightTop", 1}, {"BottomRight", 2}, {"LeftBottom", 3},
      {"LeftTop", 0},  {"TopRight", 0}, {"RightBottom", 0}, {"BottomLeft", 0},
      {"righttop", 0},
  };
  for (const auto& c : cases) {
    const std::string line = std::string("JPEG 10 10 72 72 ") + c.orientation;
    EXPECT_EQ(single_page(line).rotation, c.rotation) << line;
  }
}

TEST(IdentifyOutput, TheFrameKind) {
  const struct {
    std::string line;
    std::string colour_space;
    bool alpha;
    bool progressive;
    std::string photometric;
    unsigned depth;
  } cases[] = {
      {"Group4 1 2 72 72 TopLeft PixelsPerInch Gray False None 1 min-is-white", "Gray", false,
       false, "min-is-white", 1},
      {"LZW 1 2 72 72 TopLeft Undefined sRGB True None 16 RGB", "sRGB", true, false, "RGB", 16},
      // A JPEG has no photometric interpretation to print.
      {"JPEG 1 2 72 72 Undefined PixelsPerInch CMYK False JPEG 8", "CMYK", false, true, "", 8},
      // ImageMagick 7 names the alpha channel's trait.
      {"JPEG 1 2 72 72 Undefined Undefined sRGB Blend None 8", "sRGB", true, false, "", 8},
      {"JPEG 1 2 72 72 Undefined Undefined sRGB Undefined None 8", "sRGB", false, false, "", 8},
      {"JPEG 1 2 72 72", "", false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const PageInfo page = single_page(c.line);
    EXPECT_EQ(page.colour_space, c.colour_space);
    EXPECT_EQ(page.has_alpha, c.alpha);
    EXPECT_EQ(page.progressive, c.progressive);
    EXPECT_EQ(page.photometric, c.photometric);
    EXPECT_EQ(page.depth, c.depth);
  }
}

TEST(IdentifyOutput, LinesAndTheirFailures) {
  auto none = parse_identify_output("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto frames = parse_identify_output("LZW 1 2 72 72\r\nNone  3\t4 72 72 RightTop\nJPEG 5 6 72 72");
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].compression, "LZW");
  EXPECT_EQ((*frames)[1].width, 3.0f);
  EXPECT_EQ((*frames)[1].rotation, 1);
  EXPECT_EQ((*frames)[2].height, 6.0f);

  const struct {
    std::string output;
    numerel::ErrorCode code;
  } failures[] = {
      {"JPEG 1 2 72\n", numerel::Corrupt},
      {"JPEG 1 2 72 72\n\nJPEG 1 2 72 72\n", numerel::Corrupt},  // an empty line
      {"\n", numerel::Corrupt},
      {"JPEG wide 2 72 72\n", numerel::Internal},
      {"JPEG 1 2 72 seventy-two\n", numerel::Internal},
      {"JPEG 1 2 72 72\xff\n", numerel::Corrupt},  // not UTF-8
  };
  for (const auto& failure : failures) {
    auto pages = parse_identify_output(failure.output);
    ASSERT_FALSE(pages) << failure.output;
    EXPECT_EQ(code_of(std::move(pages.error())), failure.code) << failure.output;
  }
}

TEST(IdentifyPages, RealImagesOfImageMagick) {
  TempDir dir;
  testing::make_image(
      {"-size", "2550x3300", "xc:white", "-units", "PixelsPerInch", "-density", "300"},
      dir / "letter.jpg");
  testing::make_image(
      {"-size", "30x20", "xc:red", "-size", "50x40", "xc:green", "-size", "70x60", "xc:blue"},
      dir / "three.tif");
  // 118.11 pixels per centimetre is 300 per inch.
  testing::make_image({"-size", "60x80", "xc:white", "-units", "PixelsPerCentimeter", "-density",
                       "118.11", "-orient", "RightTop"},
                      dir / "per-cm.tif");
  testing::make_image({"-size", "60x80", "xc:white"}, dir / "turned.jpg");
  testing::add_exif_orientation(dir / "turned.jpg", 6);

  auto letter = identify_pages(dir / "letter.jpg");
  ASSERT_TRUE(letter) << letter.error().text();
  ASSERT_EQ(letter->size(), 1u);
  EXPECT_EQ(letter->front().compression, "JPEG");
  EXPECT_EQ(letter->front().height, 3300.0f);
  EXPECT_EQ(letter->front().scale, 300.0f / 72.0f);

  auto three = identify_pages(dir / "three.tif");
  ASSERT_TRUE(three) << three.error().text();
  ASSERT_EQ(three->size(), 3u);
  EXPECT_EQ((*three)[0].width, 30.0f);
  EXPECT_EQ((*three)[1].width, 50.0f);
  EXPECT_EQ((*three)[2].height, 60.0f);

  auto per_cm = identify_pages(dir / "per-cm.tif");
  ASSERT_TRUE(per_cm) << per_cm.error().text();
  EXPECT_NEAR(per_cm->front().x_resolution, 300.0f, 0.01f);
  EXPECT_EQ(per_cm->front().rotation, 1);  // a TIFF's own orientation tag

  auto turned = identify_pages(dir / "turned.jpg");
  ASSERT_TRUE(turned) << turned.error().text();
  EXPECT_EQ(turned->front().rotation, 1);  // EXIF orientation 6
}

TEST(IdentifyPages, MagickHomeChoosesTheProgram) {
  TempDir dir;
  // The stand-in records how it was called and what it read through the descriptor it got.
  const auto home =
      image_and_magick(dir,
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                       "cat /proc/self/fd/3 > \"$0.image\"\n"
                       "echo 'JPEG 10 20 72 72 Undefined Undefined'\n");

  {
    ScopedEnv magick_home("MAGICK_HOME", home.string());
    auto pages = identify_pages(dir / "image.jpg");
    ASSERT_TRUE(pages) << pages.error().text();
    // The image goes as the descriptor that the engine opened, never by its name, read with
    // the coder its name promises; a count needs no pixels.
    EXPECT_EQ(testing::read_file(home / "magick.args"),
              "identify\n-ping\n-format\n%C %w %h %x %y %[orientation] %U %[colorspace] %A "
              "%[interlace] %z %[tiff:photometric]\\n\n-quiet\njpeg:fd:3\n");
    EXPECT_EQ(testing::read_file(home / "magick.image"), testing::read_file(dir / "image.jpg"));
  }
  // A folder without the program, and no folder at all: identify from the search path.
  for (std::optional<std::string> value :
       {std::optional<std::string>(dir.path().string()), std::optional<std::string>()}) {
    ScopedEnv magick_home("MAGICK_HOME", value);
    auto pages = identify_pages(dir / "image.jpg");
    ASSERT_TRUE(pages) << pages.error().text();
    EXPECT_EQ(pages->front().height, 20.0f);
  }
}

// Another user who owns the image swaps a FIFO in for it once the engine has checked it: the
// stand-in does that, then runs the real identify on what it was given (bounded by timeout, so
// that a run on the FIFO fails instead of hanging). The image opened before the swap is read.
TEST(IdentifyPages, AnImageSwappedForAFifoIsNeverWaitedOn) {
  TempDir dir;
  const auto home = image_and_magick(dir,
                                     "mkfifo \"$0.fifo\" && mv \"$0.fifo\" \"$SWAPPED\" || exit 9\n"
                                     "shift\nexec timeout 20 identify \"$@\"\n");
  ScopedEnv magick_home("MAGICK_HOME", home.string());
  ScopedEnv swapped("SWAPPED", (dir / "image.jpg").string());

  auto pages = identify_pages(dir / "image.jpg");
  ASSERT_TRUE(pages) << pages.error().text();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ(pages->front().height, 20.0f);
  struct stat info {};
  ASSERT_EQ(::lstat((dir / "image.jpg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // the swap did happen
}

// A run that outlasts the (shortened) bound is ended with the programs it started, reaped, and
// reported; nothing of it stays behind.
TEST(IdentifyPages, ARunPastTheTimeLimitIsEndedWithWhatItStarted) {
  TempDir dir;
  const auto home =
      image_and_magick(dir, "echo $$ > \"$0.pid\"\nsleep 300 &\necho $! > \"$0.child\"\nwait\n");
  ScopedEnv magick_home("MAGICK_HOME", home.string());
  ScopedEnv limit("NUMERENGINE_MAGICK_SECONDS", "1");

  const auto start = std::chrono::steady_clock::now();
  auto pages = identify_pages(dir / "image.jpg");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  ASSERT_FALSE(pages);
  EXPECT_NE(pages.error().text().find("did not end within 1 seconds and was stopped"),
            std::string::npos)
      << pages.error().text();
  const auto error = numerlib::server::from_error_chain(std::move(pages.error()));
  EXPECT_EQ(error.code(), numerel::OtherIoError);

  // Ours was reaped (no zombie left); the one it started was killed with it.
  const auto alive = [](const std::string& pid) {
    const std::string stat = testing::read_file("/proc/" + pid + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return !stat.empty() && name_end != std::string::npos && stat.substr(name_end + 2, 1) != "Z";
  };
  const auto pid_in = [&](const char* name) {
    std::string pid = testing::read_file(home / name);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
  };
  EXPECT_FALSE(std::filesystem::exists("/proc/" + pid_in("magick.pid")));
  const std::string grandchild = pid_in("magick.child");
  ASSERT_FALSE(grandchild.empty());
  for (int i = 0; i < 1000 && alive(grandchild); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(alive(grandchild));
}

TEST(IdentifyPages, AProgramThatCannotStartOrFails) {
  TempDir dir;
  testing::make_image({"-size", "10x20", "xc:white"}, dir / "image.jpg");
  {
    ScopedEnv magick_home("MAGICK_HOME", std::nullopt);
    ScopedEnv path("PATH", dir.path().string());  // no identify here
    auto pages = identify_pages(dir / "image.jpg");
    ASSERT_FALSE(pages);
    EXPECT_EQ(code_of(std::move(pages.error())), numerel::NotFound);
  }
  testing::write_file(dir / "garbage.tif", "II*\0garbage");
  auto pages = identify_pages(dir / "garbage.tif");
  ASSERT_FALSE(pages);
  EXPECT_EQ(code_of(std::move(pages.error())), numerel::UnknownFileFormat);
}

}  // namespace
}  // namespace numerengine::magick
