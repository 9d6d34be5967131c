// Saving a stamped image: the copy takes the image's place or the new name, never another
// file's, and a stamp that is not saved leaves no copy behind.
#include "magick/save_image.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "image_fixtures.hpp"
#include "magick/stamp_image.hpp"

namespace numerengine::magick {
namespace {

using testing::folder_entries;
using testing::identify_format;

// Each test makes a fresh 60x40 white scan.jpg in the world's docs folder, stamps it once or more
// with "S 1", and then saves or drops what the stamp left pending.
class SaveImage : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_image({"-size", "60x40", "xc:white"}, image);
    // An uncommon mode, so that UnderItsOwnName can check that the saved file still carries the
    // image's mode.
    ASSERT_EQ(::chmod(image.c_str(), 0604), 0);
  }

  server::PendingSave::Image stamp() {
    auto stamped = stamp_image(
        testing::stamp_request(image, "Helvetica", {testing::stamp_spec("S 1")}), FontMap{});
    EXPECT_TRUE(stamped) << stamped.error().text();
    // The backup's name is the last entry the undo folder lists, which is the only entry when
    // stamp() runs once in a test.
    backup = folder_entries(world.undo_dir()).back();
    return std::move(stamped->pending_save);
  }

  testing::ImageWorld world;
  std::filesystem::path image = world.docs / "scan.jpg";
  std::string backup;
};

TEST_F(SaveImage, UnderItsOwnName) {
  auto saved = save_image(stamp(), {});
  ASSERT_TRUE(saved) << saved.error().debug();
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"scan.jpg"});
  // The saved file's comment names its backup, which is how a later undo finds the original bytes.
  EXPECT_EQ(identify_format(image, "%c"), "NumerelUndo:" + backup);
  EXPECT_EQ(testing::permission_bits(image), 0604u);
  // The same file named another way is still the image itself.
  auto again = save_image(stamp(), world.docs / "." / "scan.jpg");
  ASSERT_TRUE(again) << again.error().debug();
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"scan.jpg"});
}

TEST_F(SaveImage, UnderANewName) {
  // The new name replaces the image, so the old name no longer appears in the folder.
  auto saved = save_image(stamp(), world.docs / "ABC0001.jpg");
  ASSERT_TRUE(saved) << saved.error().debug();
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"ABC0001.jpg"});
  EXPECT_EQ(identify_format(world.docs / "ABC0001.jpg", "%c"), "NumerelUndo:" + backup);
}

TEST_F(SaveImage, NeverReplacesAnotherFile) {
  testing::write_file(world.docs / "taken.jpg", "someone else's");
  server::PendingSave::Image pending = stamp();
  const std::string original = testing::read_file(image);
  auto saved = save_image(std::move(pending), world.docs / "taken.jpg");
  // The target already holds another file, so the save fails instead of overwriting it, and both
  // files keep their bytes.
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code(), numerel::OtherIoError);
  EXPECT_NE(saved.error().message().notes().at("message").find("already exists"),
            std::string::npos);
  EXPECT_EQ(testing::read_file(world.docs / "taken.jpg"), "someone else's");
  EXPECT_EQ(testing::read_file(image), original);
  // The failed save discarded the stamp, and with it the copy.
  EXPECT_EQ(folder_entries(world.docs.path()), (std::vector<std::string>{"scan.jpg", "taken.jpg"}));
}

TEST_F(SaveImage, ADiscardedStampRemovesItsCopy) {
  {
    // While the pending save is alive, the folder holds the image and its stamped copy. Leaving
    // this scope without saving removes the copy.
    server::PendingSave pending{stamp()};
    EXPECT_EQ(folder_entries(world.docs.path()).size(), 2u);
  }
  EXPECT_EQ(folder_entries(world.docs.path()), std::vector<std::string>{"scan.jpg"});
  // An empty comment shows that the image was never replaced by the stamped copy.
  EXPECT_EQ(identify_format(image, "%c"), "");
}

}  // namespace
}  // namespace numerengine::magick
