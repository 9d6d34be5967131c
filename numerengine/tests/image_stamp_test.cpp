// Stamping real JPEG and TIFF files through ImageMagick, judged by identify, cmp and pixel
// comparisons: the backup, the comment, the frames, the literal drawing of hostile texts, and
// the files that a stamp leaves behind.
#include "magick/stamp_image.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <regex>

#include "image_fixtures.hpp"
#include "magick/magick_workspace.hpp"
#include "server/error_translation.hpp"

namespace numerengine::magick {
namespace {

using testing::differing_pixels;
using testing::folder_entries;
using testing::identify_format;
using testing::make_image;
using testing::stamp_request;
using testing::stamp_spec;

numerel::ErrorCode code_of(platform::ErrorChain error) {
  return numerlib::server::from_error_chain(std::move(error)).code();
}

class StampImage : public ::testing::Test {
 protected:
  // A copy of `image` taken before the stamp, to compare with afterwards.
  std::filesystem::path keep_original(const std::filesystem::path& image) {
    const std::filesystem::path kept = originals.path() / image.filename();
    std::filesystem::copy_file(image, kept);
    return kept;
  }

  // What stays of ImageMagick's working folders (the scripts among them).
  std::vector<std::string> scripts_left() const {
    const std::filesystem::path work = world.data / "TallowmereSoftware/Numerel/work";
    return std::filesystem::exists(work) ? folder_entries(work) : std::vector<std::string>{};
  }

  testing::ImageWorld world;
  testing::TempDir originals;
  FontMap fonts;
};

TEST_F(StampImage, JpegBackupCommentAndCopy) {
  const std::filesystem::path image = world.docs / "scan.jpg";
  make_image({"-size", "600x400", "-density", "100", "xc:white", "-units", "PixelsPerInch"}, image);
  ASSERT_EQ(::chmod(image.c_str(), 0640), 0);
  const std::filesystem::path original = keep_original(image);

  auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("ABC 0001")}), fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();
  EXPECT_EQ(stamped->response.page_count(), 1u);
  EXPECT_EQ(stamped->response.page_stamped_count(), 1u);
  EXPECT_EQ(stamped->response.page_renamed_count(), 0u);

  // The image is untouched; the backup holds its bytes under "scan-<10 random>.jpg".
  EXPECT_TRUE(testing::same_bytes(image, original));
  const std::vector<std::string> backups = folder_entries(world.undo_dir());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(std::regex_match(backups[0], std::regex("scan-[a-z0-9]{10}\\.jpg"))) << backups[0];
  EXPECT_TRUE(testing::same_bytes(world.undo_dir() / backups[0], original));

  // The copy beside the image: same size and mode, the comment, and the stamp drawn.
  const std::filesystem::path copy = stamped->pending_save.stamped_copy.path();
  EXPECT_EQ(stamped->pending_save.image, image);
  EXPECT_EQ(copy.parent_path(), image.parent_path());
  EXPECT_TRUE(std::regex_match(copy.filename().string(), std::regex("scan-[a-z0-9]{10}\\.jpg")));
  EXPECT_EQ(identify_format(copy, "%m %w %h|%c"), "JPEG 600 400|NumerelUndo:" + backups[0]);
  EXPECT_EQ(testing::permission_bits(copy), 0640u);
  EXPECT_GT(differing_pixels(copy.string(), image.string()).value_or(0), 0u);
  // The script is gone from the temporary folder.
  EXPECT_EQ(scripts_left(), std::vector<std::string>{});
}

// Another user who owns the image swaps a FIFO in for it once the engine has opened it (an
// identify on the search path does that, then runs the real one, bounded so that a run on the
// FIFO fails instead of hanging): the stamp and its backup are made from the file opened.
TEST_F(StampImage, AnImageSwappedForAFifoIsStampedFromTheFileOpened) {
  const std::filesystem::path image = world.docs / "scan.jpg";
  make_image({"-size", "200x100", "xc:white"}, image);
  const std::filesystem::path original = keep_original(image);
  testing::TempDir tools;
  testing::write_file(tools / "identify",
                      "#!/bin/sh\nif [ ! -p \"$SWAPPED\" ]; then\n"
                      "  mkfifo \"$0.fifo\" && mv \"$0.fifo\" \"$SWAPPED\" || exit 9\nfi\n"
                      "exec timeout 20 /usr/bin/identify \"$@\"\n");
  std::filesystem::permissions(tools / "identify", std::filesystem::perms::owner_all);

  platform::Result<ImageStamp> stamped = [&] {
    testing::ScopedEnv path("PATH", tools.path().string() + ":" + std::getenv("PATH"));
    testing::ScopedEnv swapped("SWAPPED", image.string());
    return stamp_image(stamp_request(image, "Helvetica", {stamp_spec("ABC 0001")}), fonts);
  }();
  ASSERT_TRUE(stamped) << stamped.error().text();
  struct stat info {};
  ASSERT_EQ(::lstat(image.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // the swap did happen
  const std::vector<std::string> backups = folder_entries(world.undo_dir());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(testing::same_bytes(world.undo_dir() / backups[0], original));
  const std::filesystem::path copy = stamped->pending_save.stamped_copy.path();
  EXPECT_EQ(identify_format(copy, "%m %w %h|%c"), "JPEG 200 100|NumerelUndo:" + backups[0]);
  EXPECT_GT(differing_pixels(copy.string(), original.string()).value_or(0), 0u);
}

TEST_F(StampImage, ThreeFrameTiffTwoSpecsAndADodge) {
  const std::filesystem::path image = world.docs / "bundle.tiff";
  make_image({"-size", "600x800", "-units", "PixelsPerInch", "-density", "100", "xc:white",
              "xc:gray90", "xc:gray80", "-compress", "lzw"},
             image);
  const std::filesystem::path original = keep_original(image);

  auto stamped = stamp_image(stamp_request(image, "Helvetica",
                                           {stamp_spec("DOC 1", numerel::TopCenter, 12, 36, true),
                                            stamp_spec("DOC 2", numerel::BottomRight, 12, 36)}),
                             fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();
  EXPECT_EQ(stamped->response.page_count(), 3u);
  EXPECT_EQ(stamped->response.page_stamped_count(), 2u);

  const std::filesystem::path copy = stamped->pending_save.stamped_copy.path();
  const std::string backup = folder_entries(world.undo_dir()).at(0);
  // Frame 0 grew by a band of 36 + 13 points at 100 pixels per inch (68 pixels) at the top,
  // and in proportion in width; the comment is on frame 0 only; frame 2 is as it was.
  EXPECT_EQ(identify_format(copy, "%w %h %C|%c\n"),
            "651 868 LZW|NumerelUndo:" + backup + "\n600 800 LZW|\n600 800 LZW|\n");
  EXPECT_EQ(differing_pixels(copy.string() + "[2]", original.string() + "[2]"), 0u);
  EXPECT_GT(differing_pixels(copy.string() + "[1]", original.string() + "[1]").value_or(0), 0u);
  EXPECT_TRUE(testing::same_bytes(world.undo_dir() / backup, original));
}

TEST_F(StampImage, NoSpecsStillBacksUpAndCopies) {
  const std::filesystem::path image = world.docs / "plain.tif";
  make_image({"-size", "50x50", "xc:white"}, image);
  auto stamped = stamp_image(stamp_request(image, "Helvetica", {}), fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();
  EXPECT_EQ(stamped->response.page_stamped_count(), 0u);
  EXPECT_EQ(folder_entries(world.undo_dir()).size(), 1u);
  EXPECT_EQ(identify_format(stamped->pending_save.stamped_copy.path(), "%c"), "");
}

// Texts that ImageMagick would take for a file to read or for its own escapes are drawn as
// written: each stamp equals the same text drawn by -draw, which takes text literally.
TEST_F(StampImage, HostileTextsAreDrawnLiterally) {
  testing::write_file(world.docs / "secret.txt", "SECRET");
  const std::filesystem::path image = world.docs / "page.tif";
  make_image({"-size", "400x80", "-density", "72", "xc:white", "-compress", "none"}, image);
  const std::string secret = "@" + (world.docs / "secret.txt").string();
  const struct {
    std::string text;
    std::string drawn;  // ImageMagick drops the leading blanks of every annotation
  } cases[] = {{"@/etc/hostname", "@/etc/hostname"},
               {secret, secret},
               {" \t" + secret, secret},
               {"%d %w %[fx:1] 100%", "%d %w %[fx:1] 100%"},
               {"a%%b", "a%%b"}};
  for (const auto& [text, expected] : cases) {
    auto stamped = stamp_image(
        stamp_request(image, "Helvetica", {stamp_spec(text, numerel::BottomCenter, 20, 10)}),
        fonts);
    ASSERT_TRUE(stamped) << text << ": " << stamped.error().text();
    const std::filesystem::path drawn = world.docs / "drawn.tif";
    std::filesystem::remove(drawn);
    make_image({image.string(), "-font", "Helvetica", "-fill", "black", "-pointsize", "20",
                "-gravity", "south", "-draw", "text 10,10 '" + expected + "'"},
               drawn);
    EXPECT_EQ(differing_pixels(stamped->pending_save.stamped_copy.path().string(), drawn.string()),
              0u)
        << text;
  }
  // The comparison tells texts apart: the file's contents would have looked different.
  auto secret_drawn = stamp_image(
      stamp_request(image, "Helvetica", {stamp_spec("SECRET", numerel::BottomCenter, 20, 10)}),
      fonts);
  ASSERT_TRUE(secret_drawn);
  const std::filesystem::path literal = world.docs / "literal.tif";
  make_image({image.string(), "-font", "Helvetica", "-fill", "black", "-pointsize", "20",
              "-gravity", "south", "-draw", "text 10,10 '" + secret + "'"},
             literal);
  EXPECT_GT(
      differing_pixels(secret_drawn->pending_save.stamped_copy.path().string(), literal.string())
          .value_or(0),
      0u);
}

// File names with the characters that ImageMagick or our script treat specially.
TEST_F(StampImage, FileNamesAreTakenLiterally) {
  for (const std::string name : {"scan%d.jpg", "a \"b\" \\c 50%%.tif", "@at.jpg"}) {
    const std::filesystem::path image = world.docs / name;
    // Made under a plain name: convert itself would expand the name's "%d".
    make_image({"-size", "80x60", "xc:white"},
               world.docs / ("made." + image.extension().string().substr(1)));
    std::filesystem::rename(world.docs / ("made." + image.extension().string().substr(1)), image);
    // A file that "%d" would name for ImageMagick, which must stay as it is.
    const std::filesystem::path bait = world.docs / "scan0.jpg";
    std::filesystem::remove(bait);
    testing::write_file(bait, "bait");

    auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("X")}), fonts);
    ASSERT_TRUE(stamped) << name << ": " << stamped.error().text();
    const std::filesystem::path copy = stamped->pending_save.stamped_copy.path();
    EXPECT_TRUE(copy.filename().string().starts_with(image.stem().string() + "-")) << copy;
    EXPECT_NE(identify_format(copy, "%c").find("NumerelUndo:" + image.stem().string() + "-"),
              std::string::npos)
        << name;
    EXPECT_EQ(testing::read_file(bait), "bait") << name;
  }
}

// An image is read only as what its name says it is: other content under a TIFF or JPEG name
// is refused by name before ImageMagick sees it, and nothing is made.
TEST_F(StampImage, ContentThatIsNotWhatTheNameSaysIsRefused) {
  const std::filesystem::path tiff = world.docs / "real.tif";
  make_image({"-size", "40x40", "xc:white", "xc:black"}, "tif:" + tiff.string());
  const std::filesystem::path gif = world.docs / "real.gif";
  make_image({"-size", "40x40", "xc:white"}, "gif:" + gif.string());
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><image "
      "href=\"/etc/hostname\"/></svg>";
  const struct {
    const char* name;
    std::string content;
    const char* holds;
  } cases[] = {
      {"drawing.tif", svg, "an SVG drawing"},
      {"drawing.jpg", svg, "an SVG drawing"},
      {"script.tif", "push graphic-context\nviewbox 0 0 10 10\npop graphic-context\n",
       "an ImageMagick drawing script (MVG)"},
      {"page.jpg", "%!PS\nshowpage\n", "a PostScript program"},
      {"anim.tif", testing::read_file(gif), "a GIF image"},
      {"two.jpg", testing::read_file(tiff), "a TIFF image"},
      {"scan.tif", "", "nothing (the file is empty)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path image = world.docs / "case" / c.name;
    std::filesystem::create_directories(image.parent_path());
    testing::write_file(image, c.content);
    auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("A")}), fonts);
    ASSERT_FALSE(stamped);
    const std::string text = stamped.error().text();
    EXPECT_NE(text.find(image.string()), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("holds ") + c.holds), std::string::npos) << text;
    EXPECT_EQ(code_of(std::move(stamped.error())), numerel::UnknownFileFormat);
    EXPECT_EQ(folder_entries(image.parent_path()), std::vector<std::string>{c.name});
    EXPECT_TRUE(folder_entries(world.undo_dir()).empty());
    std::filesystem::remove_all(image.parent_path());
  }
}

TEST_F(StampImage, FailuresAndTheFilesTheyLeave) {
  testing::write_file(world.docs / "notes.jpg", "not an image");
  const struct {
    const char* name;
    numerel::ErrorCode code;
  } cases[] = {{"missing.jpg", numerel::NotFound}, {"notes.jpg", numerel::UnknownFileFormat}};
  for (const auto& c : cases) {
    auto stamped =
        stamp_image(stamp_request(world.docs / c.name, "Helvetica", {stamp_spec("A")}), fonts);
    ASSERT_FALSE(stamped) << c.name;
    EXPECT_EQ(code_of(std::move(stamped.error())), c.code) << c.name;
  }
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"notes.jpg"});

  // A script that fails (ImageMagick refuses a point size that is not a number): the backup,
  // the copy and the script go.
  const std::filesystem::path image = world.docs / "scan.jpg";
  make_image({"-size", "40x40", "xc:white"}, image);
  auto stamped = stamp_image(stamp_request(image, "Helvetica",
                                           {stamp_spec("A", numerel::BottomCenter,
                                                       std::numeric_limits<float>::quiet_NaN())}),
                             fonts);
  ASSERT_FALSE(stamped);
  EXPECT_EQ(code_of(std::move(stamped.error())), numerel::Corrupt);
  EXPECT_EQ(folder_entries(world.docs.path()), (std::vector<std::string>{"notes.jpg", "scan.jpg"}));
  EXPECT_EQ(folder_entries(world.undo_dir()), std::vector<std::string>{});
  EXPECT_EQ(scripts_left(), std::vector<std::string>{});

  // An undo folder that cannot be made is an internal failure.
  std::filesystem::remove_all(world.data / "TallowmereSoftware");
  testing::write_file(world.data / "TallowmereSoftware", "a file where a folder belongs");
  auto no_folder = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("A")}), fonts);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(code_of(std::move(no_folder.error())), numerel::Internal);
}

// ImageMagick 7's "magick" in MAGICK_HOME gets the script file itself. This one stands in for
// it: it passes identify on to ImageMagick 6, records how it was called and under which
// policy, and writes a small image where the script says.
class FakeMagick : public StampImage {
 protected:
  void SetUp() override {
    testing::write_file(home / "magick",
                        "#!/bin/sh\n"
                        "if [ \"$1\" = identify ]; then shift; exec identify \"$@\"; fi\n"
                        "printf '%s\\n' \"$@\" > \"$FAKE_MAGICK_LOG/arguments\"\n"
                        "printf '%s\\n' \"$MAGICK_CONFIGURE_PATH\" \"$MAGICK_TEMPORARY_PATH\" "
                        "> \"$FAKE_MAGICK_LOG/environment\"\n"
                        "cp \"$2\" \"$FAKE_MAGICK_LOG/script\"\n"
                        "out=$(sed -n 's/^ -write \"\\(.*\\)\"$/\\1/p' \"$2\")\n"
                        "env -u MAGICK_CONFIGURE_PATH convert -size 10x10 xc:white \"$out\"\n"
                        "exit ${FAKE_MAGICK_EXIT:-0}\n");
    std::filesystem::permissions(home / "magick", std::filesystem::perms::owner_all);
  }

  testing::TempDir home;
  testing::TempDir log;
  testing::ScopedEnv magick_home{"MAGICK_HOME", home.path().string()};
  testing::ScopedEnv log_dir{"FAKE_MAGICK_LOG", log.path().string()};
};

TEST_F(FakeMagick, TheScriptFileGoesToMagick) {
  const std::filesystem::path image = world.docs / "scan.jpg";
  make_image({"-size", "40x40", "xc:white"}, image);
  auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("A")}), fonts);
  ASSERT_TRUE(stamped) << stamped.error().text();

  // Script, result and pixel caches live in a working folder of the engine's own, 0700.
  const std::string work = (world.data / "TallowmereSoftware/Numerel/work").string();
  const std::string arguments = testing::read_file(log / "arguments");
  std::smatch job;
  ASSERT_TRUE(std::regex_match(arguments, job,
                               std::regex("-script\n(" + work + "/job-[^/\n]+)/script.txt\n")))
      << arguments;
  const std::string environment = testing::read_file(log / "environment");
  const std::string policy = environment.substr(0, environment.find('\n'));
  EXPECT_EQ(environment, policy + "\n" + job[1].str() + "\n");
  EXPECT_NE(testing::read_file(std::filesystem::path(policy) / "policy.xml")
                .find("<policy domain=\"coder\" rights=\"none\" pattern=\"*\"/>"),
            std::string::npos);
  const std::string script = testing::read_file(log / "script");
  // The image is read through the descriptor that the engine opened, never by its name, and
  // read and written as a JPEG whatever its bytes look like.
  // A limit of the pixel cache that the run may put on disk (two copies of 40 x 40 pixels) comes
  // before the image is read, which (grey, read as a palette image) is copied out once and
  // stamped in place.
  EXPECT_TRUE(script.starts_with("-limit disk 25600\n\"jpeg:fd:3\" -font \"Helvetica\" -fill "
                                 "black\n( -clone 0 -evaluate add 0 ) -delete 0\n-auto-orient "))
      << script;
  EXPECT_TRUE(script.ends_with(" -write \"jpeg:" + job[1].str() + "/stamped.jpg\"")) << script;
  // The copy beside the image holds what ImageMagick wrote; the working folder is gone.
  const std::filesystem::path copy = stamped->pending_save.stamped_copy.path();
  EXPECT_TRUE(std::regex_match(copy.filename().string(), std::regex("scan-[a-z0-9]{10}\\.jpg")));
  EXPECT_EQ(identify_format(copy, "%wx%h"), "10x10");
  EXPECT_EQ(folder_entries(world.docs.path()),
            (std::vector<std::string>{copy.filename().string(), "scan.jpg"}));
  EXPECT_EQ(folder_entries(work), std::vector<std::string>{});
}

TEST_F(FakeMagick, AFailingScriptIsCorrupt) {
  testing::ScopedEnv failing("FAKE_MAGICK_EXIT", "3");
  const std::filesystem::path image = world.docs / "scan.tif";
  make_image({"-size", "40x40", "xc:white"}, image);
  auto stamped = stamp_image(stamp_request(image, "Helvetica", {stamp_spec("A")}), fonts);
  ASSERT_FALSE(stamped);
  EXPECT_EQ(code_of(std::move(stamped.error())), numerel::Corrupt);
  EXPECT_EQ(scripts_left(), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(world.undo_dir()), std::vector<std::string>{});
}

// What ImageMagick writes goes to a working folder of the job's own. One that no engine locks
// was left by an engine that was killed, and goes when the next engine starts; one that an
// engine holds stays, and so does one that another engine is still making.
TEST(MagickWorkspace, LeftFoldersGoAndFoldersInUseStay) {
  testing::ImageWorld world;
  const std::filesystem::path work = world.data / "TallowmereSoftware/Numerel/work";
  std::filesystem::create_directories(work / "job-left");
  testing::write_file(work / "job-left" / "frame-000000.tif", "frame");
  testing::write_file(work / "job-left" / "magick-cache", "pixels");
  std::filesystem::create_directories(work / "new-making");
  std::filesystem::create_directories(work / "job-busy");
  const int busy = ::open((work / "job-busy").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);

  remove_left_workspaces();
  EXPECT_EQ(folder_entries(work), (std::vector<std::string>{"job-busy", "new-making"}));
  {
    auto made = MagickWorkspace::create();
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->path().parent_path(), work);
    EXPECT_TRUE(made->path().filename().string().starts_with("job-"));
    EXPECT_EQ(testing::permission_bits(made->path()), 0700u);
    // Another engine's clean-up leaves it alone while it is in use.
    remove_left_workspaces();
    EXPECT_TRUE(std::filesystem::exists(made->path()));
  }
  EXPECT_EQ(folder_entries(work), (std::vector<std::string>{"job-busy", "new-making"}));
  ::close(busy);
}

}  // namespace
}  // namespace numerengine::magick
