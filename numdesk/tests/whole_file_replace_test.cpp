// Files are replaced whole: never half-written, never lost when the new one cannot be made, and
// nothing of ours is left beside them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "numerel_test/other_user.hpp"
#include "numerel_test/temp_dir.hpp"
#include "settings/whole_file_replace.hpp"

namespace numdesk {
namespace {

namespace fs = std::filesystem;
using numerel_test::folder_entries;
using numerel_test::read_file;
using numerel_test::TempDir;

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// The umask of this process for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceFileWhole, ANewFileTakesTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  TempDir dir;
  const fs::path file = dir.path() / "list.nmv4";
  {
    const ScopedUmask mask(027);
    ASSERT_TRUE(ReplaceFileWhole(file, "first"));
  }
  EXPECT_EQ(read_file(file), "first");
  EXPECT_EQ(ModeOf(file), 0640u);

  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  ASSERT_TRUE(ReplaceFileWhole(file, std::string("second\0with NUL", 15)));
  EXPECT_EQ(read_file(file), std::string("second\0with NUL", 15));
  EXPECT_EQ(ModeOf(file), 0604u);
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"list.nmv4"});
}

// Writing through a link changes the file it names, as writing in place would, and keeps the
// link.
TEST(ReplaceFileWhole, ALinkedFileIsReplacedWhereItLies) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  const fs::path target = dir.write("real/Numerel4.settings", "old");
  const fs::path link = dir.path() / "Numerel4.settings";
  fs::create_symlink(target, link);

  ASSERT_TRUE(ReplaceFileWhole(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(folder_entries(dir.path() / "real"), std::vector<std::string>{"Numerel4.settings"});
}

// Exit codes: 0 the write failed as it should, 1 it succeeded, 2 another error.
int ReplaceRefused(const char* file) {
  const auto replaced = ReplaceFileWhole(file, "new");
  if (replaced) return 1;
  return replaced.error().text() == "Permission denied (os error 13)" ? 0 : 2;
}

// What may not be written in place is not replaced either; the old file stays as it was.
TEST(ReplaceFileWhole, AFileOrFolderThatMayNotBeWrittenKeepsTheOldFile) {
  struct Case {
    const char* name;
    const char* locked;  // what loses write permission: the folder or the file
  };
  const Case cases[] = {{"read-only folder", "."}, {"read-only file", "list.nmv4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outer;
    const fs::path folder = outer.path() / "lists";
    fs::create_directory(folder);
    const fs::path file = folder / "list.nmv4";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod((folder / c.locked).c_str(), 0555), 0);
    const auto status = numerel_test::as_other_user(outer.path(), ReplaceRefused, file.c_str());
    ::chmod((folder / c.locked).c_str(), 0755);
    if (!status) GTEST_SKIP() << "needs an unprivileged user for permissions to apply";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read_file(file), "old");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"list.nmv4"});
  }
}

TEST(ReplaceFileWhole, AFolderInThePlaceOfTheFileIsNotReplaced) {
  TempDir dir;
  fs::create_directory(dir.path() / "list.nmv4");
  dir.write("list.nmv4/inside", "kept");
  const auto replaced = ReplaceFileWhole(dir.path() / "list.nmv4", "new");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(dir.path() / "list.nmv4/inside"), "kept");
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"list.nmv4"});
}

}  // namespace
}  // namespace numdesk
