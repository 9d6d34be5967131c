// What ImageMagick may do for the engine: read and write TIFF and JPEG under the engine's own
// policy (no other coder, no delegate program, however the image is named), within a pixel
// bound checked before convert starts, and with resource limits that let real multi-page scans
// through.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixtures.hpp"
#include "magick/identify.hpp"
#include "magick/magick_command.hpp"
#include "magick/magick_run.hpp"
#include "magick/stamp_image.hpp"
#include "numerel_test/tool_run.hpp"
#include "server/error_translation.hpp"

namespace numerengine::magick {
namespace {

namespace fs = std::filesystem;
using testing::folder_entries;
using testing::make_image;
using testing::stamp_request;
using testing::stamp_spec;

// Even a run that names no coder (as if the engine forgot the prefix) cannot reach the readers
// that start other programs or read other files: the policy refuses SVG, MVG, PostScript,
// text and GIF, and a stand-in for every delegate program on the search path never runs.
TEST(MagickPolicy, NoOtherCoderAndNoDelegateRuns) {
  testing::ImageWorld world;
  const fs::path tools = world.docs / "tools";
  const fs::path ran = world.docs / "ran";
  fs::create_directories(tools);
  for (const char* program : {"rsvg-convert", "inkscape", "gs", "gsx", "curl", "wget", "ffmpeg",
                              "dot", "potrace", "xdg-open"}) {
    testing::write_file(tools / program, "#!/bin/sh\necho \"$0\" >> \"" + ran.string() + "\"\n");
    fs::permissions(tools / program, fs::perms::owner_all);
  }
  testing::ScopedEnv path("PATH", tools.string() + ":" + std::getenv("PATH"));
  make_image({"-size", "10x10", "xc:white"}, "gif:" + (world.docs / "image.gif").string());
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><image "
       "width=\"10\" height=\"10\" href=\"text:/etc/hostname\"/></svg>"},
      {"mvg",
       "push graphic-context\nviewbox 0 0 10 10\nimage over 0,0 0,0 'text:/etc/hostname'\n"
       "pop graphic-context\n"},
      {"ps", "%!PS\n/Helvetica findfont 12 scalefont setfont 1 1 moveto (x) show showpage\n"},
      {"txt", "text that would be drawn as a page\n"},
      {"gif", testing::read_file(world.docs / "image.gif")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path image = world.docs / (std::string("image.") + c.name);
    testing::write_file(image, c.content);
    auto opened = open_image(image);
    ASSERT_TRUE(opened);
    for (const std::string& name : {std::string(kImageName), std::string(c.name) + ":fd:3"}) {
      platform::ChildCommand command = identify_command();
      command.arguments.push_back(name);
      auto run = run_magick(std::move(command), *opened, 1 << 20);
      ASSERT_TRUE(run) << run.error().text();
      EXPECT_FALSE(run->status.success()) << name << " was read: " << run->output;
      EXPECT_FALSE(run->first_error.empty()) << name;
    }
  }
  EXPECT_FALSE(fs::exists(ran)) << testing::read_file(ran);
}

// ImageMagick also reads a policy from the user's own configuration folders, and a looser one
// there would win: the engine's runs never see them, wherever the user's HOME and
// XDG_CONFIG_HOME point.
TEST(MagickPolicy, TheUsersOwnPolicyIsNotRead) {
  testing::ImageWorld world;
  const fs::path user = world.docs / "user";
  const fs::path config = world.docs / "config";
  const std::string loose =
      "<policymap>\n"
      "  <policy domain=\"resource\" name=\"memory\" value=\"7GiB\"/>\n"
      "  <policy domain=\"module\" rights=\"read|write\" pattern=\"GIF\"/>\n"
      "  <policy domain=\"coder\" rights=\"read|write\" pattern=\"GIF\"/>\n"
      "</policymap>\n";
  for (const fs::path& folder :
       {config / "ImageMagick", user / ".config/ImageMagick", user / ".magick"}) {
    fs::create_directories(folder);
    testing::write_file(folder / "policy.xml", loose);
  }
  testing::ScopedEnv home("HOME", user.string());
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
  const fs::path image = world.docs / "image.gif";
  make_image({"-size", "10x10", "xc:white"}, "gif:" + image.string());
  auto opened = open_image(image);
  ASSERT_TRUE(opened);

  platform::ChildCommand read = identify_command();
  read.arguments.push_back("gif:" + std::string(kImageName));
  auto run = run_magick(std::move(read), *opened, 1 << 20);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_FALSE(run->status.success()) << "the GIF was read: " << run->output;

  platform::ChildCommand listed = identify_command();
  listed.arguments.insert(listed.arguments.end(), {"-list", "policy"});
  run = run_magick(std::move(listed), *opened, 1 << 20);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_NE(run->output.find("numerengine-magick/policy.xml"), std::string::npos) << run->output;
  EXPECT_EQ(run->output.find(world.docs.path().string()), std::string::npos) << run->output;
  EXPECT_EQ(run->output.find("7GiB"), std::string::npos) << run->output;
}

// When ImageMagick fails on a file that looks like a TIFF, the failure carries its own first
// error line (without its program name and source position), not merely an exit code.
TEST(MagickLimits, AFailureSaysWhatImageMagickSaid) {
  testing::ImageWorld world;
  const fs::path image = world.docs / "torn.tif";
  testing::write_file(image, std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\xff'));
  auto pages = identify_pages(image);
  ASSERT_FALSE(pages);
  const std::string text = pages.error().text();
  EXPECT_NE(text.find("ImageMagick could not read " + image.string()), std::string::npos) << text;
  EXPECT_EQ(text.find(" @ "), std::string::npos) << text;
  EXPECT_EQ(text.find("it said nothing more"), std::string::npos) << text;
  EXPECT_EQ(numerlib::server::from_error_chain(std::move(pages.error())).code(),
            numerel::UnknownFileFormat);
}

// ImageMagick's pixels come in blocks of tens of megabytes: its runs ask the allocator for
// large pages, after whatever allocator settings the user's environment holds (the user's own
// choice of large pages included).
TEST(MagickLimits, RunsAskForLargePagesAndKeepTheUsersAllocatorSettings) {
  testing::ImageWorld world;
  const fs::path image = world.docs / "any.tif";
  testing::write_file(image, "any");
  auto opened = open_image(image);
  ASSERT_TRUE(opened);
  const struct {
    std::optional<std::string> users;
    const char* seen;
  } cases[] = {
      {std::nullopt, "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
  };
  for (const auto& c : cases) {
    testing::ScopedEnv tunables("GLIBC_TUNABLES", c.users);
    auto run = run_magick({"printenv", {"GLIBC_TUNABLES"}}, *opened, 1 << 10);
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->output, std::string(c.seen) + "\n");
  }
}

// Past the pixel bound a page is refused by its size before convert starts; a count still
// answers, without decoding a pixel.
TEST(MagickLimits, APageClaimingMorePixelsThanAnyScanIsRefusedBeforeConvert) {
  testing::ImageWorld world;
  const fs::path image = world.docs / "huge.tif";
  ASSERT_EQ(numerel_test::run_tool_capturing({"/usr/bin/python3", "-c",
                                              "import sys; from PIL import Image; "
                                              "Image.new('1', (11000, 11000), 1).save(sys.argv[1], "
                                              "compression='group4')",
                                              image.string()})
                .exit_status,
            0);
  ASSERT_LT(fs::file_size(image), 100'000u);
  auto pages = identify_pages(image);
  ASSERT_TRUE(pages) << pages.error().text();
  EXPECT_EQ(pages->size(), 1u);

  FontMap fonts;
  auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("A")}), fonts);
  ASSERT_FALSE(stamped);
  const std::string text = stamped.error().text();
  EXPECT_NE(text.find("11000 x 11000 pixels"), std::string::npos) << text;
  EXPECT_NE(text.find("68 million"), std::string::npos) << text;
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"huge.tif"});
  EXPECT_TRUE(folder_entries(world.undo_dir()).empty());
}

// A 12-page 3400 x 4400 LZW scan needs more pixel cache than ImageMagick's default limits
// give (it failed with "cache resources exhausted"): it counts and stamps, every page, and
// identify reads the stamped copy as 12 LZW pages.
TEST(MagickLimits, ATwelvePageLegalScanCountsAndStamps) {
  testing::ImageWorld world;
  const fs::path page = world.docs / "page.tif";
  make_image(
      {"-size", "3400x4400", "xc:white", "-depth", "8", "-type", "Grayscale", "-compress", "lzw"},
      page);
  const fs::path scan = world.docs / "scan.tif";
  std::vector<std::string> join{"tiffcp"};
  for (int i = 0; i < 12; ++i) join.push_back(page.string());
  join.push_back(scan.string());
  ASSERT_EQ(numerel_test::run_tool_capturing(join).exit_status, 0);
  fs::remove(page);

  auto pages = identify_pages(scan);
  ASSERT_TRUE(pages) << pages.error().text();
  EXPECT_EQ(pages->size(), 12u);

  FontMap fonts;
  std::vector<numerel::StampSpec> specs;
  for (int i = 0; i < 12; ++i) specs.push_back(stamp_spec("ABC" + std::to_string(i)));
  auto stamped = stamp_image(stamp_request(scan, "Helvetica", specs), fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();
  EXPECT_EQ(stamped->response.page_stamped_count(), 12u);
  // Read by libtiff: ImageMagick's own identify, under the system's limits, cannot read it.
  const numerel_test::ToolOutput info =
      numerel_test::run_tool_capturing({"tiffinfo", stamped->pending_save.stamped_copy.path()});
  ASSERT_EQ(info.exit_status, 0) << info.err;
  const auto count = [&](const std::string& text) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = info.out.find(text, at)) != std::string::npos; ++at) ++found;
    return found;
  };
  EXPECT_EQ(count("Image Width: 3400 Image Length: 4400"), 12u) << info.out;
  EXPECT_EQ(count("Compression Scheme: LZW"), 12u) << info.out;
}

}  // namespace
}  // namespace numerengine::magick
