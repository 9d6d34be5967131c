// Every kind of frame that scans come in, stamped through the engine's socket with and without
// the dodge: the stamped file is the same kind as its original (tiffinfo, identify -verbose),
// Pillow reads every frame, the stamp is dark where it stands and nothing else changed, and undo
// gives back the original bytes. And the number is as tall as its point size asks on every paper
// size, whatever unit the file's resolution is in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "image_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

// 100 pixels per inch: a 12 point stamp is 16.7 pixels tall, 18 points from the edge 25 pixels.
constexpr float kPointSize = 12;
constexpr float kDistance = 18;
constexpr float kPixelsPerPoint = 100.0f / 72.0f;
// The largest difference of a pixel away from the stamp in a JPEG frame, which is encoded
// again (its edges in colour, subsampled differently, most); the mean stays below one level.
constexpr unsigned kJpegTolerance = 64;

// A page with a grey box and a red disc above where the stamp goes, in the kind `kind` asks for.
std::vector<std::string> page(const std::string& size, std::vector<std::string> kind) {
  std::vector<std::string> arguments{"(",     "-size",  size,    "xc:white",
                                     "-fill", "gray30", "-draw", "rectangle 20,20 100,60",
                                     "-fill", "red",    "-draw", "circle 150,100 170,120",
                                     ")"};
  arguments.insert(arguments.end(), kind.begin(), kind.end());
  return arguments;
}

// A page whose pixels are all grey, stored in RGB as scanners often do.
std::vector<std::string> grey_in_rgb(std::vector<std::string> kind) {
  std::vector<std::string> arguments{"(",     "-size",  "300x200",  "xc:white",
                                     "-fill", "gray30", "-draw",    "rectangle 20,20 100,60",
                                     ")",     "-type",  "TrueColor"};
  arguments.insert(arguments.end(), kind.begin(), kind.end());
  return arguments;
}

std::vector<std::string> with_density(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(),
                   {"-units", "PixelsPerInch", "-density", "100", "-alpha", "off"});
  return arguments;
}

// tiffinfo's lines of each directory that say what kind its frame is, sizes apart.
std::string tiff_kind(const fs::path& tiff) {
  const ToolRun run = run_tool("tiffinfo", {tiff.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::istringstream lines(run.output);
  std::string kind;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("TIFF Directory")) kind += "frame\n";
    // The first frame's description names the undo's backup.
    if (line.starts_with("  ImageDescription:")) continue;
    for (const char* key : {"Bits/Sample", "Samples/Pixel", "Photometric", "Compression Scheme",
                            "Extra Samples", "Planar Configuration", "Group 3 Options",
                            "Tile Width"})
      if (line.find(key) != std::string::npos) kind += line + "\n";
  }
  return kind;
}

// identify -verbose's lines that say what kind a frame is: colour space, depth, channels,
// interlace and compression.
std::string verbose_kind(const fs::path& image) {
  const ToolRun run = run_tool("identify", {"-verbose", image.string()});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.output);
  std::string kind;
  bool channels = false;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (channels && indent > 2) kind += line + "\n";
    channels = channels ? indent > 2 : line == "  Channel depth:";
    for (const char* key : {"  Colorspace:", "  Depth:", "  Interlace:", "  Compression:"})
      if (line.starts_with(key)) kind += line + "\n";
  }
  return kind;
}

struct FrameView {
  std::string original_mode, mode;
  unsigned width = 0, height = 0, dark = 0, largest_difference = 0;
  double mean_difference = 0;
};

// Pillow's view of each stamped frame beside its original (stamped_frames.py).
std::vector<FrameView> pillow_frames(const fs::path& original, const fs::path& stamped) {
  const ToolRun run =
      run_tool("/usr/bin/python3", {NUMEREL_STAMPED_FRAMES, original.string(), stamped.string(),
                                    std::to_string(static_cast<int>(kDistance * kPixelsPerPoint)),
                                    std::to_string(kPointSize * kPixelsPerPoint)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<FrameView> frames;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    FrameView frame;
    if (fields >> frame.original_mode >> frame.mode >> frame.width >> frame.height >> frame.dark >>
        frame.largest_difference >> frame.mean_difference)
      frames.push_back(frame);
    else
      ADD_FAILURE() << "stamped_frames.py: " << line;
  }
  return frames;
}

class ImageKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "tmp");
    engine.emplace(dir.path(), image_engine_environment(dir.path()));
    ASSERT_TRUE(engine->connected());
  }

  TempDir dir;
  TempDir docs;
  TempDir originals;
  std::optional<EngineSession> engine;
};

TEST_F(ImageKinds, EachKindStaysItsKindAndShowsTheStamp) {
  const struct {
    const char* name;
    const char* file;
    std::vector<std::string> make;          // convert's arguments
    std::vector<std::string> recompress{};  // tiffcp's options that encode it once more
    unsigned tolerance = 0;             // largest difference away from the stamp: JPEG re-encodes
    std::vector<std::string> joined{};  // earlier cases' files, put together by tiffcp instead
    unsigned specs = 0;                 // stamps for the first frames; 0: one for each
    std::string kind_has{};             // what the original's kind must show
  } cases[] = {
      {"G4", "g4.tif", with_density(page("300x200", {"-monochrome", "-compress", "Group4"}))},
      {"G4, three pages", "pages.tif", with_density([] {
         std::vector<std::string> pages = page("300x200", {});
         for (int i = 0; i < 2; ++i) {
           const std::vector<std::string> more = page("300x200", {});
           pages.insert(pages.end(), more.begin(), more.end());
         }
         pages.insert(pages.end(), {"-monochrome", "-compress", "Group4"});
         return pages;
       }())},
      {"G4, pages of mixed sizes", "mixed.tif", with_density([] {
         std::vector<std::string> pages = page("300x200", {});
         const std::vector<std::string> portrait = page("200x300", {});
         pages.insert(pages.end(), portrait.begin(), portrait.end());
         pages.insert(pages.end(), {"-monochrome", "-compress", "Group4"});
         return pages;
       }())},
      {"G4 min-is-black", "g4-black.tif",
       with_density(page("300x200", {"-monochrome", "-define", "quantum:polarity=min-is-black",
                                     "-compress", "Group4"}))},
      {"G3", "g3.tif", with_density(page("300x200", {"-monochrome", "-compress", "Fax"}))},
      {"G3 2-D",
       "g3-2d.tif",
       with_density(page("300x200", {"-monochrome", "-compress", "Group4"})),
       {"-c", "g3:2d:fill"}},
      {"LZW grey", "grey.tif",
       with_density(page("300x200", {"-colorspace", "Gray", "-depth", "8", "-compress", "LZW"}))},
      // ImageMagick 6 writes a grey min-is-white frame's samples uninverted: the page negated
      // first is the page.
      {"LZW grey min-is-white", "grey-white.tif",
       with_density(page("300x200", {"-colorspace", "Gray", "-depth", "8", "-negate", "-define",
                                     "quantum:polarity=min-is-white", "-compress", "LZW"}))},
      {"LZW RGB", "rgb.tif", with_density(page("300x200", {"-depth", "8", "-compress", "LZW"}))},
      // ImageMagick 6 would write each of these as one grey channel.
      {"LZW RGB of grey pixels",
       "rgb-grey.tif",
       with_density(grey_in_rgb({"-depth", "8", "-compress", "LZW"})),
       {},
       0,
       {},
       0,
       "Photometric Interpretation: RGB color"},
      {"PackBits RGB of grey pixels",
       "rgb-grey-packbits.tif",
       with_density(grey_in_rgb({"-depth", "8", "-compress", "RLE"})),
       {},
       0,
       {},
       0,
       "Photometric Interpretation: RGB color"},
      {"uncompressed RGB of grey pixels",
       "rgb-grey-none.tif",
       with_density(grey_in_rgb({"-depth", "8", "-compress", "None"})),
       {},
       0,
       {},
       0,
       "Photometric Interpretation: RGB color"},
      // The description is text, whatever it says.
      {"LZW RGB described as having extra samples",
       "rgb-described.tif",
       with_density(page("300x200", {"-depth", "8", "-compress", "LZW", "-set", "comment",
                                     "Extra Samples: none"})),
       {},
       0,
       {},
       0,
       "Samples/Pixel: 3"},
      {"LZW RGB in tiles",
       "rgb-tiles.tif",
       with_density(page("300x200", {"-depth", "8", "-compress", "LZW"})),
       {"-t", "-w", "128", "-l", "128"},
       0,
       {},
       0,
       "Tile Width: 128 Tile Length: 128"},
      {"LZW RGB with alpha", "rgba.tif",
       [] {
         std::vector<std::string> made =
             with_density(page("300x200", {"-depth", "8", "-compress", "LZW"}));
         made.insert(made.end(), {"-alpha", "opaque"});
         return made;
       }()},
      {"LZW palette of 8 colours", "palette.tif",
       with_density(page("300x200", {"-colors", "8", "-type", "Palette", "-compress", "LZW"}))},
      {"LZW CMYK", "cmyk.tif",
       with_density(page("300x200", {"-colorspace", "CMYK", "-depth", "8", "-compress", "LZW"}))},
      {"JPEG in TIFF, RGB",
       "jpeg-rgb.tif",
       with_density(page("300x200", {"-depth", "8", "-compress", "JPEG"})),
       {},
       kJpegTolerance},
      {"JPEG in TIFF, YCbCr",
       "jpeg-ycc.tif",
       with_density(page("300x200", {"-depth", "8", "-compress", "LZW"})),
       {"-c", "jpeg"},
       kJpegTolerance},
      {"JPEG in TIFF, YCbCr, in tiles",
       "jpeg-tiles.tif",
       with_density(page("300x200", {"-depth", "8", "-compress", "LZW"})),
       {"-c", "jpeg", "-t", "-w", "64", "-l", "64"},
       kJpegTolerance,
       {},
       0,
       "Tile Width: 64 Tile Length: 64"},
      // Tiled frames among frames in strips, the first described as having extra samples.
      {"frames in tiles and in strips",
       "tiles-and-strips.tif",
       {},
       {},
       kJpegTolerance,
       {"g4.tif", "rgb-described.tif", "rgb-tiles.tif", "jpeg-tiles.tif", "jpeg-ycc.tif"}},
      // The first frames stamped, the others written as they were.
      {"frames of five kinds",
       "kinds.tif",
       {},
       {},
       0,
       {"g4.tif", "palette.tif", "cmyk.tif", "rgba.tif", "grey.tif"},
       3},
      {"JPEG-in-TIFF frames, the last without a stamp",
       "jpeg-pages.tif",
       {},
       {},
       kJpegTolerance,
       {"jpeg-ycc.tif", "jpeg-rgb.tif", "jpeg-ycc.tif"},
       2},
      {"a JPEG-in-TIFF colour page and a G4 page",
       "colour-and-g4.tif",
       {},
       {},
       kJpegTolerance,
       {"jpeg-rgb.tif", "g4.tif"}},
      // Each frame keeps its own compression and photometric interpretation.
      {"frames of every encoding, the last without a stamp",
       "encodings.tif",
       {},
       {},
       kJpegTolerance,
       {"jpeg-ycc.tif", "g4-black.tif", "grey-white.tif", "g3-2d.tif", "g4.tif", "jpeg-rgb.tif",
        "g3.tif"},
       6},
      {"grey JPEG",
       "grey.jpg",
       with_density(page("300x200", {"-colorspace", "Gray"})),
       {},
       kJpegTolerance},
      {"RGB JPEG", "rgb.jpg", with_density(page("300x200", {})), {}, kJpegTolerance},
      {"RGB JPEG of grey pixels",
       "rgb-grey.jpg",
       with_density(grey_in_rgb({})),
       {},
       kJpegTolerance,
       {},
       0,
       "Colorspace: sRGB"},
      {"CMYK JPEG",
       "cmyk.jpg",
       with_density(page("300x200", {"-colorspace", "CMYK"})),
       {},
       kJpegTolerance},
      {"progressive JPEG",
       "progressive.jpg",
       with_density(page("300x200", {"-interlace", "JPEG"})),
       {},
       kJpegTolerance},
  };
  for (const auto& c : cases) {
    const fs::path image = docs / c.file;
    if (c.joined.empty()) {
      make_image(c.make, image);
    } else {
      // A run each: tiffcp writes every frame of a run in strips or in tiles as its first is.
      for (const std::string& file : c.joined) {
        std::vector<std::string> arguments{(originals / file).string(), image.string()};
        if (fs::exists(image)) arguments.insert(arguments.begin(), "-a");
        ASSERT_EQ(run_tool("tiffcp", arguments).exit_code, 0);
      }
    }
    if (!c.recompress.empty()) {
      const fs::path made = docs / "made.tif";
      fs::rename(image, made);
      std::vector<std::string> arguments = c.recompress;
      arguments.insert(arguments.end(), {made.string(), image.string()});
      ASSERT_EQ(run_tool("tiffcp", arguments).exit_code, 0);
      fs::remove(made);
    }
    const fs::path original = originals / c.file;
    fs::copy_file(image, original);
    const bool tiff = image.extension() == ".tif";
    const std::string kind = tiff ? tiff_kind(original) : verbose_kind(original);
    EXPECT_NE(kind.find(c.kind_has), std::string::npos) << c.name << ": " << kind;
    const std::string sizes = identify_format(original, "%w %h\n");
    const unsigned frames = identify_frame_count(original);
    const unsigned specs = c.specs == 0 ? frames : c.specs;

    for (const bool dodge : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dodge ? ", dodge" : ""));
      const numerel::ResponseWrapper stamped =
          engine->send("/nmv/stamp", [&](numerel::RequestWrapper& r) {
            *r.mutable_stamp() = stamp_request(
                image, "Helvetica",
                std::vector<numerel::StampSpec>(specs, stamp_spec("ABC 0001", numerel::BottomCenter,
                                                                  kPointSize, kDistance, dodge)));
          });
      ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
      EXPECT_EQ(stamped.stamp().page_stamped_count(), specs);
      const numerel::ResponseWrapper saved = engine->save();
      ASSERT_TRUE(saved.has_save()) << saved.DebugString();

      EXPECT_EQ(tiff ? tiff_kind(image) : verbose_kind(image), kind);
      // What a stamp adds, and tags that ImageMagick writes: nothing like an uncompressed page.
      EXPECT_LE(fs::file_size(image), 3 * fs::file_size(original) + 4096);
      if (!dodge) {
        EXPECT_EQ(identify_format(image, "%w %h\n"), sizes);
      }
      const std::vector<FrameView> views = pillow_frames(original, image);
      EXPECT_EQ(views.size(), frames) << "Pillow reads every frame";
      for (std::size_t i = 0; i < views.size(); ++i) {
        const FrameView& view = views[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(view.mode, view.original_mode);
        if (i < specs) {
          EXPECT_GT(view.dark, 20u) << "no stamp to be seen";
        } else {
          EXPECT_EQ(view.dark, 0u) << "a stamp on a frame without one";
        }
        EXPECT_LE(view.largest_difference, c.tolerance);
        EXPECT_LE(view.mean_difference, c.tolerance == 0 ? 0.0 : 1.0);
      }

      const numerel::ResponseWrapper undone = engine->undo(image);
      EXPECT_TRUE(undone.has_undo()) << undone.DebugString();
      EXPECT_TRUE(same_bytes(image, original));
      // The next round starts from the original whatever became of this one.
      fs::copy_file(original, image, fs::copy_options::overwrite_existing);
    }
  }
}

// The file ImageMagick draws a font name with, as it lists it ("glyphs:" under "Font: name").
fs::path magick_font_file(const std::string& name) {
  const ToolRun run = run_tool("convert", {"-list", "font"});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.output);
  bool named = false;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string_view field = std::string_view(line).substr(start);
    if (field.starts_with("Font: ")) named = field.substr(6) == name;
    if (named && field.starts_with("glyphs: ")) return std::string(field.substr(8));
  }
  ADD_FAILURE() << "ImageMagick lists no font " << name;
  return {};
}

// Scans at 150 pixels per inch, the frames of one file, each stamped at 12 points: each number
// stands as tall as the font's 12 points at 150 per inch (Pillow draws the same text with the
// same font file to compare), on pages taller than letter and in every unit a file states its
// resolution in. A page that claims to be far taller than any paper (a letter scan stored as 72
// per inch) is still taken for a letter page.
TEST_F(ImageKinds, TheNumberIsAsTallAsItsPointSizeOnEveryPaperSize) {
  constexpr float kResolution = 150;
  constexpr float kPoints = 12;
  const std::string text = "ABC0001";
  std::vector<std::string> names;
  std::vector<std::string> make;  // each frame with its own resolution
  const auto add_frame = [&](const std::string& name, const char* pixels, const char* units,
                             const char* density) {
    names.push_back(name);
    make.insert(make.end(), {"(", "-size", pixels, "xc:white", "-set", "units", units, "-set",
                             "density", density, ")"});
  };
  for (const auto& [paper, pixels] : {std::pair{"letter", "1275x1650"},
                                      {"legal", "1275x2100"},
                                      {"A4", "1240x1754"},
                                      {"tabloid", "1650x2550"}})
    for (const auto& [units, density] : {std::pair{"PixelsPerInch", "150"},
                                         {"PixelsPerCentimeter", "59.055"},
                                         {"Undefined", "150"}})
      add_frame(std::string(paper) + " in " + units, pixels, units, density);
  // Misstated: 22.9 inches claimed.
  add_frame("letter stored as 72 per inch", "1275x1650", "PixelsPerInch", "72");
  make.insert(make.end(), {"-depth", "1", "-compress", "Group4"});
  const fs::path image = docs / "scans.tif";
  make_image(make, image);

  const numerel::ResponseWrapper stamped =
      engine->send("/nmv/stamp", [&](numerel::RequestWrapper& r) {
        *r.mutable_stamp() = stamp_request(
            image, "Helvetica",
            std::vector(names.size(), stamp_spec(text, numerel::BottomCenter, kPoints)));
      });
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  ASSERT_TRUE(engine->save().has_save());

  const ToolRun ink = run_tool("/usr/bin/python3", {NUMEREL_STAMP_INK, image.string(),
                                                    magick_font_file("Helvetica").string(), text,
                                                    std::to_string(kPoints * kResolution / 72)});
  ASSERT_EQ(ink.exit_code, 0) << ink.output;
  std::istringstream heights(ink.output);
  int font_height = 0;
  ASSERT_TRUE(heights >> font_height) << ink.output;
  EXPECT_GT(font_height, 15);
  for (const std::string& name : names) {
    int stamped_height = 0;
    ASSERT_TRUE(heights >> stamped_height) << ink.output;
    EXPECT_NEAR(stamped_height, font_height, 2) << name;
  }
}

}  // namespace
}  // namespace numerengine::testing
