// The font map: what ImageMagick's -font receives for a font name, and collections split into
// the fonts folder by "/nmv/initialize_fonts", drawn with by an image stamp.
#include "magick/font_map.hpp"

#include <gtest/gtest.h>

#include "image_fixtures.hpp"
#include "magick/stamp_image.hpp"
#include "platform/log.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

using numerlib::server::os_string_from_path;
using testing::ImageWorld;

// Liberation fonts are read from this system folder: the symlink's target in LookupOrder, and both
// the collection's members and the reference drawing in the second test.
const std::filesystem::path kLiberation = "/usr/share/fonts/truetype/liberation";

// Two map entries whose targets are names, not files; they win over anything in the fonts folder.
numerel::InitializeFontsRequest desktop_fonts() {
  numerel::InitializeFontsRequest request;
  auto& map = *request.mutable_ttf_path();
  map["Helvetica-Bold"] = os_string_from_path("Arial-Bold");
  map["Times-Roman"] = os_string_from_path("Times-New-Roman");
  return request;
}

// lookup gives the mapped name first, then fonts_dir/<name>.ttf when that is a regular file, else
// the name unchanged: "Courier" finds Courier.ttf, while "Courier-Bold" has no file and comes back
// as given.
TEST(FontMap, LookupOrder) {
  ImageWorld world;
  // Before the first "/nmv/initialize_fonts": no map and no folder.
  EXPECT_EQ(FontMap{}.lookup("Courier"), "Courier");

  FontMap fonts = load_font_map(desktop_fonts());
  EXPECT_EQ(fonts.fonts_dir, world.fonts_dir());
  // These files are written after load_font_map, so lookup must check the folder on each call.
  testing::write_file(world.fonts_dir() / "Courier.ttf", "a font");
  testing::write_file(world.fonts_dir() / "Helvetica-Bold.ttf", "a font");
  std::filesystem::create_directory(world.fonts_dir() / "Folder.ttf");
  std::filesystem::create_symlink(kLiberation / "LiberationSans-Regular.ttf",
                                  world.fonts_dir() / "Link.ttf");
  // A real file one level above the fonts folder, for the climbing name below to miss.
  testing::write_file(world.data / "Outside.ttf", "a font");

  const struct {
    const char* name;
    std::filesystem::path given;
  } cases[] = {
      {"Helvetica-Bold", "Arial-Bold"},  // the map comes first
      {"Times-Roman", "Times-New-Roman"},
      {"Courier", world.fonts_dir() / "Courier.ttf"},
      {"Courier-Bold", "Courier-Bold"},
      {"helvetica-bold", "helvetica-bold"},  // names are compared exactly
      {"Folder", "Folder"},                  // regular files only
      {"Link", "Link"},
      // A name from the request never reaches outside the fonts folder.
      {"../../../Outside", "../../../Outside"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fonts.lookup(c.name), c.given) << c.name;
}

TEST(FontMap, CollectionsAreSplitAndTheirFontsDrawTheStamp) {
  ImageWorld world;
  const std::filesystem::path collection = world.docs / "two.ttc";
  // Builds a two-font collection with the font tool, from a JSON list of member font files.
  const testing::ToolRun built = testing::run_tool(
      "/usr/bin/python3",
      {NUMEREL_FONT_TOOL, "build", collection.string(),
       "[{\"font\": \"" + (kLiberation / "LiberationSans-Regular.ttf").string() +
           "\"}, {\"font\": \"" + (kLiberation / "LiberationSerif-Bold.ttf").string() + "\"}]"});
  ASSERT_EQ(built.exit_code, 0) << built.output;

  // The missing collection comes first: its failure is logged and the next one is still split.
  numerel::InitializeFontsRequest request = desktop_fonts();
  *request.add_ttc_path() = os_string_from_path(world.docs / "missing.ttc");
  *request.add_ttc_path() = os_string_from_path(collection);
  platform::log::Capture log(platform::log::Level::Error);
  const FontMap fonts = load_font_map(request);
  EXPECT_EQ(log.messages(platform::log::Level::Error, "numerengine::magick::fontmap"),
            std::vector<std::string>{"Failed to explode " + (world.docs / "missing.ttc").string()});
  // The split files are not named after the files the collection was built from: the Sans member
  // comes out as LiberationSans.ttf.
  EXPECT_EQ(testing::folder_entries(world.fonts_dir()),
            (std::vector<std::string>{"LiberationSans.ttf", "LiberationSerif-Bold.ttf"}));
  EXPECT_EQ(fonts.lookup("LiberationSerif-Bold"), world.fonts_dir() / "LiberationSerif-Bold.ttf");
  // The map still comes before a split font.
  EXPECT_EQ(fonts.lookup("Helvetica-Bold"), "Arial-Bold");

  // The split font draws the stamp exactly as the original font file does.
  const std::filesystem::path image = world.docs / "page.tif";
  // At 72 pixels per inch a point is a pixel, so the stamp's 20 points and distance 10 match the
  // pointsize 20 and the 10,10 offset drawn below.
  testing::make_image({"-size", "300x80", "-density", "72", "xc:white", "-compress", "none"},
                      image);
  auto stamped = stamp_image(
      testing::stamp_request(image, "LiberationSerif-Bold",
                             {testing::stamp_spec("Bates 0001", numerel::BottomCenter, 20, 10)}),
      fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();
  const std::filesystem::path drawn = world.docs / "drawn.tif";
  testing::make_image(
      {image.string(), "-font", (kLiberation / "LiberationSerif-Bold.ttf").string(), "-fill",
       "black", "-pointsize", "20", "-gravity", "south", "-draw", "text 10,10 'Bates 0001'"},
      drawn);
  const std::filesystem::path other = world.docs / "other.tif";
  // Drawn with another font, so the comparison is shown to tell fonts apart.
  testing::make_image({image.string(), "-font", "Helvetica", "-fill", "black", "-pointsize", "20",
                       "-gravity", "south", "-draw", "text 10,10 'Bates 0001'"},
                      other);
  // The stamp is only pending, so its pixels are read from the copy rather than from the image.
  const std::string copy = stamped->pending_save.stamped_copy.path().string();
  EXPECT_EQ(testing::differing_pixels(copy, drawn.string()), 0u);
  // value_or(0) makes a failed comparison fail this check too.
  EXPECT_GT(testing::differing_pixels(copy, other.string()).value_or(0), 0u);
}

}  // namespace
}  // namespace numerengine::magick
