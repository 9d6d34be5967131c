// Where the settings file lives: in the user's configuration folder, made when missing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "numerel_test/scoped_env.hpp"
#include "numerel_test/temp_dir.hpp"
#include "settings/local_path.hpp"
#include "settings/settings_file_path.hpp"

namespace numdesk {
namespace {

namespace fs = std::filesystem;
using numerel_test::ScopedEnv;
using numerel_test::TempDir;

// Each case sets or clears XDG_CONFIG_HOME and HOME, then checks where GetSettingsFilePath puts
// the file and that its folder exists.
TEST(SettingsFilePath, TheConfigurationFolderIsFoundAndMadeWhenMissing) {
  TempDir dir;
  const std::string home = dir.path() / "home";
  struct Case {
    const char* name;
    // Handed to ScopedEnv for the case; nullopt means no value at all, unlike the empty string of
    // the third case.
    std::optional<std::string> config;
    std::optional<std::string> home;
    std::string folder;  // empty: the name alone
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", (dir.path() / "xdg" / "caf\xe9").string(), home,
       (dir.path() / "xdg" / "caf\xe9").string()},
      {"relative XDG_CONFIG_HOME counts as unset", "config", home, home + "/.config"},
      {"empty XDG_CONFIG_HOME counts as unset", "", home, home + "/.config"},
      {"no folder known", std::nullopt, std::nullopt, ""},
      {"a folder that cannot be made", (dir.path() / "file" / "config").string(), home, ""},
  };
  // A plain file at dir/file means dir/file/config cannot be made, so the last case falls back to
  // the bare name.
  dir.write("file", "not a folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scoped to one loop pass, so no case inherits the previous case's variables.
    const ScopedEnv config("XDG_CONFIG_HOME", c.config);
    const ScopedEnv home_variable("HOME", c.home);
    const QString path = GetSettingsFilePath();
    if (c.folder.empty()) {
      EXPECT_EQ(path, "Numerel4.settings");
      continue;
    }
    EXPECT_EQ(LocalPath(path), fs::path(c.folder) / "Numerel4.settings");
    struct stat info {};
    ASSERT_EQ(::stat(c.folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Masking with 0777 drops the file-type bits, so only permissions are compared: rwx for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

}  // namespace
}  // namespace numdesk
