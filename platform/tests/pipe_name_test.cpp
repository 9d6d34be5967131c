// Pipe names of the Windows form map to sockets in a private folder; other names are paths.
#include "platform/pipe_name.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "socket_test_support.hpp"

namespace platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Uses lstat, so a link's own mode is read, not its target's; 07777 keeps the set-id and sticky
// bits too. A failed lstat fails the test and gives 0, since info starts zeroed.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The pipe prefix is matched whatever its case (PIPE); everything after it, spaces and backslashes
// included, becomes one file name. A name without the backslash after "pipe", or with "?" in place
// of ".", is used as a path.
TEST(PipeName, WindowsFormMapsIntoTheRuntimeFolderOtherNamesStayAsGiven) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  const auto folder = runtime.path() / "numerel";
  const struct {
    std::string name;
    std::filesystem::path expected;
  } cases[] = {
      {R"(\\.\pipe\Numerel-0C7D1D3E-4F0B-4C61-9C59-2A1A8E1B9F00)",
       folder / "Numerel-0C7D1D3E-4F0B-4C61-9C59-2A1A8E1B9F00"},
      {R"(\\.\PIPE\Engine)", folder / "Engine"},
      {R"(\\.\pipe\with space\and-backslash)", folder / R"(with space\and-backslash)"},
      {"/tmp/engine.sock", "/tmp/engine.sock"},
      {"relative/engine.sock", "relative/engine.sock"},
      {R"(\\.\pipe)", R"(\\.\pipe)"},
      {R"(\\?\pipe\x)", R"(\\?\pipe\x)"},
  };
  for (const auto& c : cases) {
    auto path = socket_path_of_pipe_name(c.name);
    ASSERT_TRUE(path) << c.name << ": " << path.error().text();
    EXPECT_EQ(*path, c.expected) << c.name;
  }
  // Mapping a name has made the folder, and made it private to its owner.
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PipeName, NamesThatAreNoPlainFileNameAreRefused) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  // An empty name, "." or "..", a slash anywhere, or an embedded NUL would not name exactly one
  // file in the folder; each is InvalidInput.
  for (std::string name : std::vector<std::string>{
           R"(\\.\pipe\)", R"(\\.\pipe\.)", R"(\\.\pipe\..)", R"(\\.\pipe\../escape)",
           R"(\\.\pipe\a/b)", std::string(R"(\\.\pipe\a)") + '\0' + "b"}) {
    auto path = socket_path_of_pipe_name(name);
    ASSERT_FALSE(path) << name;
    EXPECT_EQ(path.error().kind(), IoErrorKind::InvalidInput) << name;
  }
}

// An unset or relative XDG_RUNTIME_DIR falls back to a folder in /tmp named by the effective uid.
TEST(PipeName, WithoutAnAbsoluteRuntimeDirTheFolderIsInTmpByUid) {
  const std::filesystem::path expected("/tmp/numerel-" + std::to_string(::geteuid()));
  // The test leaves /tmp as it found it: a folder it made goes again (if nothing else is in it).
  std::error_code ignored;
  const bool was_there = std::filesystem::exists(expected, ignored);
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>("run/user")}) {
    ScopedEnv env("XDG_RUNTIME_DIR", value);
    auto folder = private_runtime_folder();
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_EQ(*folder, expected);
    EXPECT_EQ(mode_of(*folder), 0700u);
  }
  // rmdir fails on a folder that is not empty, so anything else put there stays.
  if (!was_there) ::rmdir(expected.c_str());
}

TEST(PipeName, AnExistingFolderMustBeOursAndClosedToOthers) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  const auto folder = runtime.path() / "numerel";

  // Made before us, open to others: refused rather than silently used.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The explicit chmod makes the mode 0755 whatever the umask left after mkdir.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  auto open_folder = private_runtime_folder();
  ASSERT_FALSE(open_folder);
  EXPECT_EQ(open_folder.error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_NE(open_folder.error().text().find("other users"), std::string::npos);

  // A link to a private folder is not the folder itself.
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  ASSERT_EQ(::mkdir((runtime.path() / "elsewhere").c_str(), 0700), 0);
  // The link target is private (0700), so only the link itself can be the reason for refusal.
  ASSERT_EQ(::symlink("elsewhere", folder.c_str()), 0);
  auto linked = private_runtime_folder();
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind(), IoErrorKind::PermissionDenied);
  ASSERT_EQ(::unlink(folder.c_str()), 0);

  // A second user exists only where the tests run as root, which chown below also needs.
  if (auto other = testing::other_user()) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), other->uid, other->gid), 0);
    auto foreign = private_runtime_folder();
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind(), IoErrorKind::PermissionDenied);
    EXPECT_NE(foreign.error().text().find("belongs to user"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform
