// Images through the engine's socket with the real protocol: stamps with and without the
// dodge, saves under the same and a new name, undo back to the original bytes (cmp), fonts
// split from a collection, and hostile texts, names and comments.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <limits>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "image_fixtures.hpp"
#include "server/os_string.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
using numerlib::server::os_string_from_path;
using numerlib::server::path_from_os_string;

class ImageClient : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(temp);
    engine.emplace(dir.path(),
                   std::vector<std::string>{"run-server", (dir / "engine.sock").string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()},
                       {"TMPDIR", temp.string()},
                       {"MAGICK_HOME", std::nullopt},
                       {"NUMERENGINE_LOG", "warn"}});
    stream = connect_when_listening(dir / "engine.sock");
    ASSERT_TRUE(stream);
  }

  numerel::ResponseWrapper stamp(const fs::path& file, const std::vector<numerel::StampSpec>& specs,
                                 const std::string& font = "Helvetica") {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/stamp");
    *request.mutable_stamp() = stamp_request(file, font, specs);
    return exchange(*stream, request);
  }

  numerel::ResponseWrapper save(const std::optional<fs::path>& new_path = std::nullopt) {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/save");
    if (new_path) *request.mutable_save()->mutable_file_path() = os_string_from_path(*new_path);
    return exchange(*stream, request);
  }

  numerel::ResponseWrapper undo(const fs::path& file) {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/undo");
    *request.mutable_undo()->mutable_file_path() = os_string_from_path(file);
    return exchange(*stream, request);
  }

  // Stamps and saves; the stamp's response.
  numerel::StampResponse stamp_and_save(const fs::path& file,
                                        const std::vector<numerel::StampSpec>& specs,
                                        const std::optional<fs::path>& new_path = std::nullopt) {
    const numerel::ResponseWrapper stamped = stamp(file, specs);
    EXPECT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    const numerel::ResponseWrapper saved = save(new_path);
    EXPECT_TRUE(saved.has_save()) << saved.DebugString();
    return stamped.stamp();
  }

  fs::path keep(const fs::path& file, const std::string& name) {
    fs::copy_file(file, originals / name);
    return originals / name;
  }

  fs::path undo_dir() const { return dir / "data/TallowmereSoftware/Numerel/undo"; }

  TempDir dir;
  TempDir docs;
  TempDir originals;
  fs::path temp = dir / "tmp";
  std::optional<EngineProcess> engine;
  std::optional<platform::LocalStream> stream;
};

TEST_F(ImageClient, JpegAndThreeFrameTiffRoundTrips) {
  const fs::path jpeg = docs / "scan.jpg";
  const fs::path tiff = docs / "bundle.tif";
  // 600 x 800 pixels at 100 per inch: a dodge of 36 + 13 points adds 68 rows and 51 columns.
  make_image({"-size", "600x800", "-units", "PixelsPerInch", "-density", "100", "xc:white"}, jpeg);
  make_image({"-size", "600x800", "-units", "PixelsPerInch", "-density", "100", "xc:white",
              "xc:gray90", "xc:gray80", "-compress", "lzw"},
             tiff);
  const struct {
    fs::path image;
    std::string sizes;  // after a dodged stamp on the first frame and plain ones on the rest
    std::string renamed;
  } cases[] = {{jpeg, "651 868\n", "ABC0001.jpg"},
               {tiff, "651 868\n600 800\n600 800\n", "ABC0002.tif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.string());
    const fs::path original = keep(c.image, c.image.filename().string());
    const std::vector<numerel::StampSpec> specs{stamp_spec("P 1", numerel::TopCenter, 12, 36, true),
                                                stamp_spec("P 2"), stamp_spec("P 3")};
    const numerel::StampResponse stamped = stamp_and_save(c.image, specs);
    const unsigned frames = identify_frame_count(c.image);
    EXPECT_EQ(stamped.page_count(), frames);
    EXPECT_EQ(stamped.page_stamped_count(), frames);
    EXPECT_EQ(identify_format(c.image, "%w %h\n"), c.sizes);
    const std::string comment = identify_format(c.image, "%c\n");
    ASSERT_TRUE(comment.starts_with("NumerelUndo:" + c.image.stem().string() + "-")) << comment;
    EXPECT_TRUE(same_bytes(undo_dir() / comment.substr(12, comment.find('\n') - 12), original));

    // Undo under the same name gives back the bytes, and no new path.
    const numerel::ResponseWrapper undone = undo(c.image);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_FALSE(undone.undo().has_new_file_path());
    EXPECT_TRUE(same_bytes(c.image, original));

    // Two cycles under a new name: the first undo gives back the once-stamped file, the second
    // the original under its old name, and then there is nothing left to undo.
    const fs::path renamed = docs / c.renamed;
    stamp_and_save(c.image, {stamp_spec("Q 1")}, renamed);
    const fs::path once = keep(renamed, "once-" + c.renamed);
    stamp_and_save(renamed, {stamp_spec("R 1", numerel::BottomLeft, 12, 36, true)});
    ASSERT_TRUE(undo(renamed).has_undo());
    EXPECT_TRUE(same_bytes(renamed, once));
    const numerel::ResponseWrapper back = undo(renamed);
    ASSERT_TRUE(back.has_undo()) << back.DebugString();
    EXPECT_EQ(path_from_os_string(back.undo().new_file_path()), c.image);
    EXPECT_TRUE(same_bytes(c.image, original));
    EXPECT_FALSE(fs::exists(renamed));
    const numerel::ResponseWrapper none = undo(c.image);
    ASSERT_TRUE(none.has_error());
    EXPECT_EQ(none.error().error_code(), numerel::NoUndoHistory);
  }
  EXPECT_EQ(folder_entries(docs.path()), (std::vector<std::string>{"bundle.tif", "scan.jpg"}));
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

TEST_F(ImageClient, HostileTextsNamesAndComments) {
  // "%d" in the name would be the frame number to ImageMagick: 500.jpg is what it would write.
  const fs::path image = docs / "50%d.jpg";
  make_image({"-size", "300x100", "xc:white"}, docs / "made.jpg");
  fs::rename(docs / "made.jpg", image);
  write_file(docs / "500.jpg", "bait");
  const fs::path outside = dir / "data/TallowmereSoftware/Numerel/x-abcdefghij.jpg";

  stamp_and_save(image, {stamp_spec("@/etc/hostname", numerel::BottomCenter, 12, 10)});
  stamp_and_save(image, {stamp_spec("%d", numerel::BottomCenter, 12, 10)});
  EXPECT_EQ(read_file(docs / "500.jpg"), "bait");
  EXPECT_EQ(folder_entries(docs.path()), (std::vector<std::string>{"50%d.jpg", "500.jpg"}));
  ASSERT_TRUE(undo(image).has_undo());
  ASSERT_TRUE(undo(image).has_undo());
  EXPECT_EQ(undo(image).error().error_code(), numerel::NoUndoHistory);

  // A comment that names a backup outside the undo folder is refused, and nothing changes.
  write_file(outside, "not a backup");
  const fs::path crafted = docs / "crafted.jpg";
  make_image({"-size", "30x30", "xc:white", "-set", "comment", "NumerelUndo:../x-abcdefghij.jpg"},
             crafted);
  const std::string before = read_file(crafted);
  const numerel::ResponseWrapper refused = undo(crafted);
  ASSERT_TRUE(refused.has_error());
  EXPECT_EQ(refused.error().error_code(), numerel::Corrupt);
  EXPECT_EQ(read_file(crafted), before);
  EXPECT_EQ(read_file(outside), "not a backup");
  EXPECT_EQ(folder_entries(docs.path()),
            (std::vector<std::string>{"50%d.jpg", "500.jpg", "crafted.jpg"}));
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

// A name that is not UTF-8 reaches ImageMagick, the backup and the undo record as its bytes:
// the look-alike whose name is that name's display text is never read or written.
TEST_F(ImageClient, ANameThatIsNotUtf8StampsAndRestoresItsOwnFile) {
  const fs::path image = docs / "caf\xe9.jpg";
  const fs::path look_alike = docs / "caf\xef\xbf\xbd.jpg";
  make_image({"-size", "120x80", "xc:white"}, docs / "made.jpg");
  fs::rename(docs / "made.jpg", image);
  make_image({"-size", "120x80", "xc:gray50"}, docs / "made.jpg");
  fs::rename(docs / "made.jpg", look_alike);
  const fs::path original = keep(image, "image.jpg");
  const fs::path other = keep(look_alike, "look-alike.jpg");

  stamp_and_save(image, {stamp_spec("Bates 1", numerel::BottomCenter, 20, 10)});
  EXPECT_TRUE(same_bytes(look_alike, other));
  EXPECT_GT(differing_pixels(image.string(), original.string()).value_or(0), 0u);
  const std::vector<std::string> backups = folder_entries(undo_dir());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].starts_with("caf\xe9-")) << backups[0];
  EXPECT_TRUE(same_bytes(undo_dir() / backups[0], original));
  EXPECT_EQ(identify_format(image, "%c"), "NumerelUndo:" + backups[0]);

  const numerel::ResponseWrapper undone = undo(image);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_TRUE(same_bytes(image, original));

  // Saved under a new name, undo brings the image back under its old name, byte for byte.
  const fs::path renamed = docs / "ABC0001.jpg";
  stamp_and_save(image, {stamp_spec("Bates 2")}, renamed);
  const numerel::ResponseWrapper back = undo(renamed);
  ASSERT_TRUE(back.has_undo()) << back.DebugString();
  EXPECT_EQ(path_from_os_string(back.undo().new_file_path()), image);
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_TRUE(same_bytes(look_alike, other));
  EXPECT_EQ(folder_entries(docs.path()),
            (std::vector<std::string>{"caf\xe9.jpg", "caf\xef\xbf\xbd.jpg"}));
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

// Line breaks are as much a part of a name as any other byte: a two-frame TIFF named with a
// line feed and a carriage return stamps, saves, and undoes to its original bytes, under its
// own name and after a rename.
TEST_F(ImageClient, ANameWithLineBreaksStampsAndUndoes) {
  const fs::path image = docs / "scan\nof\r2.tif";
  make_image({"-size", "120x80", "xc:white", "xc:gray", "-compress", "lzw"}, docs / "made.tif");
  fs::rename(docs / "made.tif", image);
  const fs::path original = keep(image, "image.tif");

  stamp_and_save(image, {stamp_spec("Bates 1", numerel::BottomCenter, 20, 10)});
  EXPECT_GT(differing_pixels(image.string(), original.string()).value_or(0), 0u);
  const numerel::ResponseWrapper undone = undo(image);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_TRUE(same_bytes(image, original));

  const fs::path renamed = docs / "ABC0001.tif";
  stamp_and_save(image, {stamp_spec("Bates 2")}, renamed);
  const numerel::ResponseWrapper back = undo(renamed);
  ASSERT_TRUE(back.has_undo()) << back.DebugString();
  EXPECT_EQ(path_from_os_string(back.undo().new_file_path()), image);
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{"scan\nof\r2.tif"});
}

// A file name may have 255 bytes. What the engine adds to a name for the backup and the
// stamped copy gets shorter for a long name, never the name itself: images named with 250 and
// 253 bytes stamp, save and undo to their bytes, under their own name and after a rename. A
// longer name leaves no room, and is refused before anything is made.
TEST_F(ImageClient, LongNamesStampAndUndoUnderTheirOwnNames) {
  const struct {
    std::size_t length;
    std::string extension;
    std::optional<std::string> new_name;
  } cases[] = {{250, ".jpg", std::nullopt}, {253, ".tif", "ABC0001.tif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string stem(c.length - c.extension.size(), 'n');
    const fs::path image = docs / (stem + c.extension);
    make_image({"-size", "120x80", "xc:white"}, image);
    const fs::path original = keep(image, "original" + c.extension);
    const fs::path saved = c.new_name ? docs / *c.new_name : image;
    stamp_and_save(image, {stamp_spec("Bates 1")},
                   c.new_name ? std::optional(saved) : std::nullopt);
    const std::string comment = identify_format(saved, "%c");
    ASSERT_TRUE(comment.starts_with("NumerelUndo:" + stem + "-")) << comment;
    EXPECT_TRUE(same_bytes(undo_dir() / comment.substr(12), original));

    const numerel::ResponseWrapper undone = undo(saved);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_EQ(undone.undo().has_new_file_path(), c.new_name.has_value());
    EXPECT_TRUE(same_bytes(image, original));
    EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{image.filename().string()});
    fs::remove(image);
  }

  const fs::path image = docs / (std::string(250, 'n') + ".tiff");
  make_image({"-size", "120x80", "xc:white"}, image);
  const fs::path original = keep(image, "original.tiff");
  const std::vector<std::string> backups = folder_entries(undo_dir());
  const numerel::ResponseWrapper refused = stamp(image, {stamp_spec("Bates 1")});
  ASSERT_TRUE(refused.has_error()) << refused.DebugString();
  EXPECT_EQ(refused.error().error_code(), numerel::BadRequest);
  EXPECT_NE(refused.error().notes().at("explanation").find("at most 253"), std::string::npos)
      << refused.DebugString();
  EXPECT_EQ(folder_entries(undo_dir()), backups);
  EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{image.filename().string()});
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

TEST_F(ImageClient, AFailedStampLeavesNoBackup) {
  const fs::path image = docs / "scan.jpg";
  make_image({"-size", "40x40", "xc:white"}, image);
  const fs::path original = keep(image, "scan.jpg");
  // ImageMagick refuses a point size that is not a number, so the script fails.
  const numerel::ResponseWrapper failed = stamp(
      image, {stamp_spec("A", numerel::BottomCenter, std::numeric_limits<float>::quiet_NaN())});
  ASSERT_TRUE(failed.has_error()) << failed.DebugString();
  EXPECT_EQ(failed.error().error_code(), numerel::Corrupt);
  EXPECT_EQ(folder_entries(undo_dir()), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{"scan.jpg"});
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

// A NUL would split the path: the part after it picks the handler, the part before it names the
// file. Every request that carries a path refuses it before opening anything.
TEST_F(ImageClient, PathsWithANulAreBadRequests) {
  const fs::path image = docs / "scan.jpg";
  make_image({"-size", "40x40", "xc:white"}, image);
  write_file(docs / "real.pdf", simple_pdf(1));
  const fs::path original = keep(image, "scan.jpg");
  const auto with_nul = [&](const std::string& before, const std::string& after) {
    return fs::path((docs / before).string() + std::string(1, '\0') + after);
  };

  numerel::RequestWrapper count = count_request(with_nul("real.pdf", ".jpg"), "count");
  numerel::RequestWrapper stamping;
  stamping.set_uri("/nmv/stamp");
  *stamping.mutable_stamp() =
      stamp_request(with_nul("scan.jpg", ".pdf"), "Helvetica", {stamp_spec("A")});
  numerel::RequestWrapper undoing;
  undoing.set_uri("/nmv/undo");
  *undoing.mutable_undo()->mutable_file_path() = os_string_from_path(with_nul("scan.jpg", ".pdf"));
  for (const numerel::RequestWrapper& request : {count, stamping, undoing}) {
    SCOPED_TRACE(request.uri());
    const numerel::ResponseWrapper response = exchange(*stream, request);
    ASSERT_TRUE(response.has_error()) << response.DebugString();
    EXPECT_EQ(response.error().error_code(), numerel::BadRequest);
  }
  // Save's new name: the stamped copy goes nowhere.
  ASSERT_TRUE(stamp(image, {stamp_spec("A")}).has_stamp());
  const numerel::ResponseWrapper saved = save(with_nul("new.jpg", ".pdf"));
  ASSERT_TRUE(saved.has_error()) << saved.DebugString();
  EXPECT_EQ(saved.error().error_code(), numerel::BadRequest);
  EXPECT_TRUE(same_bytes(image, original));
  std::vector<std::string> left = folder_entries(docs.path());
  std::erase_if(left, [](const std::string& name) { return name.starts_with("scan-"); });
  EXPECT_EQ(left, (std::vector<std::string>{"real.pdf", "scan.jpg"}));
}

// An image that changed between its stamp and the save keeps what it is now: the stamped copy
// of the old image goes, and the stamp with it.
TEST_F(ImageClient, AnImageChangedBeforeItsSaveIsNotOverwritten) {
  const fs::path image = docs / "scan.jpg";
  const struct {
    const char* name;
    bool deleted;  // else replaced by a newer version
    std::optional<fs::path> new_path;
    numerel::ErrorCode code;
  } cases[] = {
      {"replaced, saved under its name", false, std::nullopt, numerel::OtherIoError},
      {"replaced, saved under a new name", false, docs / "ABC0001.jpg", numerel::OtherIoError},
      {"deleted", true, std::nullopt, numerel::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_image({"-size", "60x40", "xc:white"}, image);
    ASSERT_TRUE(stamp(image, {stamp_spec("OLD 1")}).has_stamp());
    std::string newer;
    if (c.deleted) {
      fs::remove(image);
    } else {
      make_image({"-size", "60x40", "xc:gray50"}, docs / "newer.jpg");
      newer = read_file(docs / "newer.jpg");
      fs::rename(docs / "newer.jpg", image);
    }
    const numerel::ResponseWrapper saved = save(c.new_path);
    ASSERT_TRUE(saved.has_error()) << saved.DebugString();
    EXPECT_EQ(saved.error().error_code(), c.code);
    EXPECT_EQ(folder_entries(docs.path()),
              c.deleted ? std::vector<std::string>{} : std::vector<std::string>{"scan.jpg"});
    if (!c.deleted) {
      EXPECT_EQ(read_file(image), newer);
    }
    EXPECT_EQ(save().error().error_code(), numerel::NoPendingSave);
  }
}

TEST_F(ImageClient, FontsSplitFromACollectionDrawTheStamp) {
  const fs::path liberation = "/usr/share/fonts/truetype/liberation";
  const fs::path collection = docs / "two.ttc";
  const ToolRun built = run_tool(
      "/usr/bin/python3",
      {NUMEREL_FONT_TOOL, "build", collection.string(),
       "[{\"font\": \"" + (liberation / "LiberationSans-Regular.ttf").string() +
           "\"}, {\"font\": \"" + (liberation / "LiberationSerif-Bold.ttf").string() + "\"}]"});
  ASSERT_EQ(built.exit_code, 0) << built.output;
  numerel::RequestWrapper fonts;
  fonts.set_uri("/nmv/initialize_fonts");
  *fonts.mutable_initialize_fonts()->add_ttc_path() = os_string_from_path(collection);
  (*fonts.mutable_initialize_fonts()->mutable_ttf_path())["Helvetica"] =
      os_string_from_path("Liberation-Sans");
  send_frame(*stream, fonts.SerializeAsString());

  const fs::path image = docs / "page.tif";
  make_image({"-size", "300x80", "-density", "72", "xc:white", "-compress", "none"}, image);
  const fs::path blank = keep(image, "blank.tif");
  const numerel::ResponseWrapper stamped = stamp(
      image, {stamp_spec("Bates 0001", numerel::BottomCenter, 20, 10)}, "LiberationSerif-Bold");
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  ASSERT_TRUE(save().has_save());

  const fs::path fonts_dir = dir / "data/TallowmereSoftware/Numerel/fonts";
  EXPECT_EQ(folder_entries(fonts_dir),
            (std::vector<std::string>{"LiberationSans.ttf", "LiberationSerif-Bold.ttf"}));
  for (const char* name : {"LiberationSans", "LiberationSerif-Bold"}) {
    const ToolRun scan = run_tool("fc-scan", {"--format", "%{postscriptname}",
                                              (fonts_dir / (std::string(name) + ".ttf")).string()});
    EXPECT_EQ(scan.output, name);
  }
  // The saved stamp is what ImageMagick draws with the original font file.
  const fs::path drawn = originals / "drawn.tif";
  make_image({blank.string(), "-font", (liberation / "LiberationSerif-Bold.ttf").string(), "-fill",
              "black", "-pointsize", "20", "-gravity", "south", "-draw", "text 10,10 'Bates 0001'"},
             drawn);
  EXPECT_EQ(differing_pixels(image.string(), drawn.string()), 0u);
  EXPECT_GT(differing_pixels(image.string(), blank.string()).value_or(0), 0u);
}

}  // namespace
}  // namespace numerengine::testing
