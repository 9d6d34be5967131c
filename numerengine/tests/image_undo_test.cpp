// Undo of image stamps: the original bytes come back from the backup (cmp), under the old
// name when the save renamed the image, and comments that name other places are refused.
#include "magick/undo_image.hpp"

#include <gtest/gtest.h>

#include "image_fixtures.hpp"
#include "magick/save_image.hpp"
#include "magick/stamp_image.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

using testing::folder_entries;
using testing::same_bytes;

// Each test gets a fresh ImageWorld, with a docs folder and an undo folder, and a TempDir
// `originals` that holds untouched copies of images made before stamping, so their bytes can be
// compared after an undo.
class UndoImage : public ::testing::Test {
 protected:
  // Stamps `path` and saves it as `saved_as` (empty: its own name).
  void stamp_and_save(const std::filesystem::path& path,
                      const std::filesystem::path& saved_as = {}) {
    // Two stamp specs in one request with an empty FontMap; the result carries a pending save that
    // writes nothing until save_image runs.
    auto stamped =
        stamp_image(testing::stamp_request(path, "Helvetica",
                                           {testing::stamp_spec("P1"), testing::stamp_spec("P2")}),
                    FontMap{});
    // An ASSERT in this void helper returns only from the helper, so the calling test goes on
    // after recording the failure.
    ASSERT_TRUE(stamped) << stamped.error().text();
    // An empty `saved_as` keeps the image's own name; any other path renames the image on save,
    // which undo_image later reverses.
    auto saved = save_image(std::move(stamped->pending_save), saved_as);
    ASSERT_TRUE(saved) << saved.error().debug();
  }

  // Copies the file into `originals` under its own file name; copy_file throws if that name is
  // already there, so each file name can be kept only once per test.
  std::filesystem::path keep(const std::filesystem::path& path) {
    const std::filesystem::path kept = originals / path.filename().string();
    std::filesystem::copy_file(path, kept);
    return kept;
  }

  // Expects the undo to fail and returns its code; on an unexpected success the EXPECT records the
  // failure and a default ErrorCode comes back, so the caller's comparison fails as well.
  numerel::ErrorCode undo_code(const std::filesystem::path& path) {
    auto undone = undo_image(path);
    EXPECT_FALSE(undone) << path;
    return undone ? numerel::ErrorCode{} : undone.error().code();
  }

  testing::ImageWorld world;
  testing::TempDir originals;
};

// A single-frame JPEG and a three-frame TIFF, each kept, stamped, checked as changed and then
// undone in place.
TEST_F(UndoImage, RestoresTheOriginalBytes) {
  const std::filesystem::path jpeg = world.docs / "scan.jpg";
  const std::filesystem::path tiff = world.docs / "my-scan-2.tif";
  testing::make_image({"-size", "80x60", "xc:white"}, jpeg);
  testing::make_image({"-size", "80x60", "xc:white", "xc:gray", "xc:black"}, tiff);
  for (const std::filesystem::path& image : {jpeg, tiff}) {
    const std::filesystem::path original = keep(image);
    stamp_and_save(image);
    // Without this check the equality after the undo would prove nothing if the stamp had left the
    // bytes as they were.
    ASSERT_FALSE(same_bytes(image, original));
    auto undone = undo_image(image);
    ASSERT_TRUE(undone) << undone.error().debug();
    // The save kept the file's name, so the undo reports no other path.
    EXPECT_FALSE(undone->has_new_file_path());
    EXPECT_TRUE(same_bytes(image, original)) << image;
  }
  // No extra files are left beside the images once both undos are done.
  EXPECT_EQ(folder_entries(world.docs.path()),
            (std::vector<std::string>{"my-scan-2.tif", "scan.jpg"}));
  // The backups stay.
  EXPECT_EQ(folder_entries(world.undo_dir()).size(), 2u);
}

TEST_F(UndoImage, ARenamedImageReturnsUnderItsOldName) {
  const std::filesystem::path image = world.docs / "scan.jpg";
  testing::make_image({"-size", "80x60", "xc:white"}, image);
  const std::filesystem::path original = keep(image);
  stamp_and_save(image, world.docs / "ABC0001.jpg");

  auto undone = undo_image(world.docs / "ABC0001.jpg");
  ASSERT_TRUE(undone) << undone.error().debug();
  ASSERT_TRUE(undone->has_new_file_path());
  // new_file_path is an OS string and is converted back to a path to compare it with the old name.
  EXPECT_EQ(numerlib::server::path_from_os_string(undone->new_file_path()), image);
  // Only scan.jpg remains, so the undo moved the file back rather than copying it.
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"scan.jpg"});
  EXPECT_TRUE(same_bytes(image, original));
}

// Each undo goes back one stamp: the first reaches the state after one stamp, the second the
// original, and a third finds no history left.
TEST_F(UndoImage, TwoStampsTwoUndosThenNoHistory) {
  const std::filesystem::path image = world.docs / "scan.tif";
  testing::make_image({"-size", "80x60", "xc:white"}, image);
  const std::filesystem::path original = keep(image);
  stamp_and_save(image);
  // Snapshot taken between the two stamps, so the first undo can be shown to stop here rather than
  // at the original.
  const std::filesystem::path once = originals / "once.tif";
  std::filesystem::copy_file(image, once);
  stamp_and_save(image);

  ASSERT_TRUE(undo_image(image));
  EXPECT_TRUE(same_bytes(image, once));
  ASSERT_TRUE(undo_image(image));
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_EQ(undo_code(image), numerel::NoUndoHistory);
}

// Each case writes a fresh scan.jpg carrying the given comment, or none, and checks that the undo
// code matches while the image, the docs folder and the decoy outside the undo folder stay
// untouched.
TEST_F(UndoImage, CommentsThatNameNoBackupOfOurs) {
  testing::write_file(world.docs / "notes.jpg", "no image");
  // What "../x-abcdefghij.jpg" would reach from the undo folder.
  const std::filesystem::path outside = world.undo_dir().parent_path() / "x-abcdefghij.jpg";
  std::filesystem::create_directories(outside.parent_path());
  testing::write_file(outside, "outside the undo folder");
  // Per the table, no comment, an unrelated comment or a name without the "-abcdefghij" form gives
  // NoUndoHistory; names that climb out of the undo folder or are absolute give Corrupt; a plain
  // name whose backup is absent gives NotFound.
  const struct {
    const char* comment;  // none: no comment at all
    numerel::ErrorCode code;
  } cases[] = {
      {nullptr, numerel::NoUndoHistory},
      {"scanned by a scanner", numerel::NoUndoHistory},
      {"NumerelUndo:../../etc/passwd", numerel::NoUndoHistory},
      {"NumerelUndo:../x-abcdefghij.jpg", numerel::Corrupt},
      {"NumerelUndo:/etc/passwd-abcdefghij", numerel::Corrupt},
      {"NumerelUndo:..-abcdefghij", numerel::Corrupt},
      {"NumerelUndo:gone-abcdefghij.jpg", numerel::NotFound},
  };
  for (const auto& c : cases) {
    const std::filesystem::path image = world.docs / "scan.jpg";
    // Removed first, so each case's image is made anew with only that case's comment.
    std::filesystem::remove(image);
    std::vector<std::string> arguments{"-size", "30x30", "xc:white"};
    // Appends ImageMagick's "-set comment" arguments, which store the text as the image's comment.
    if (c.comment) arguments.insert(arguments.end(), {"-set", "comment", c.comment});
    testing::make_image(arguments, image);
    const std::string before = testing::read_file(image);
    EXPECT_EQ(undo_code(image), c.code) << (c.comment ? c.comment : "no comment");
    // A refused undo must leave the image byte for byte as it was.
    EXPECT_EQ(testing::read_file(image), before);
    EXPECT_EQ(folder_entries(world.docs.path()),
              (std::vector<std::string>{"notes.jpg", "scan.jpg"}));
  }
  // The decoy is unchanged, and no x.jpg appeared in docs, so no case copied or moved the outside
  // file.
  EXPECT_EQ(testing::read_file(outside), "outside the undo folder");
  EXPECT_FALSE(std::filesystem::exists(world.docs / "x.jpg"));
  // A file that is not an image gives UnknownFileFormat, and a path that does not exist gives
  // NotFound.
  EXPECT_EQ(undo_code(world.docs / "notes.jpg"), numerel::UnknownFileFormat);
  EXPECT_EQ(undo_code(world.docs / "missing.jpg"), numerel::NotFound);
}

// After a rename, a new file is written under the old name; the undo must fail with OtherIoError
// and leave both files and the folder exactly as they were.
TEST_F(UndoImage, NeverReplacesAnotherFileOfTheOldName) {
  const std::filesystem::path image = world.docs / "scan.jpg";
  testing::make_image({"-size", "80x60", "xc:white"}, image);
  stamp_and_save(image, world.docs / "ABC0001.jpg");
  testing::write_file(image, "a new scan.jpg of someone else's");
  const std::string stamped = testing::read_file(world.docs / "ABC0001.jpg");

  auto undone = undo_image(world.docs / "ABC0001.jpg");
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().code(), numerel::OtherIoError);
  EXPECT_EQ(testing::read_file(image), "a new scan.jpg of someone else's");
  EXPECT_EQ(testing::read_file(world.docs / "ABC0001.jpg"), stamped);
  EXPECT_EQ(folder_entries(world.docs.path()),
            (std::vector<std::string>{"ABC0001.jpg", "scan.jpg"}));
}

}  // namespace
}  // namespace numerengine::magick
