/*
 * Makes, locks and removes the private working folders of ImageMagick jobs, and finds the engine's
 * ImageMagick policy. create makes a mode 0700 folder under a "new-" name with mkdtemp, takes an
 * exclusive flock on it, then renames it to a "job-" name. The lock stays in the folder_
 * descriptor until remove, which runs from the destructor and from move assignment. Any sweep
 * removes a folder only when it can take that lock without waiting, so a folder whose engine still
 * runs is left alone. A moved-from workspace has an empty path and removes nothing.
 */
#include "magick/magick_workspace.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";
constexpr std::string_view kJobPrefix = "job-";
// A folder is made under this prefix, and takes its job name once it is locked: a "job-"
// folder that nobody locks was left by an engine that was killed.
constexpr std::string_view kNewPrefix = "new-";
constexpr const char* kPolicyFolder = "numerengine-magick";
// A "new-" folder younger than this may be one that another engine has made and not locked yet.
constexpr std::chrono::seconds kLeftAfter{60};
// Draw 0 tries "job-" plus the random part, and draws 1 to 15 add "-1" to "-15": 16 names in all
// before EEXIST is reported.
constexpr int kNameDraws = 16;

// Removes the folder when nobody holds it (its engine was killed), and, for a folder that
// may be in the making, when it is old enough.
void remove_if_left(const std::filesystem::path& path, bool young_ones_too) {
  platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // Only a folder owned by this effective user is touched, and O_NOFOLLOW makes the open fail on a
  // symbolic link, so a link is never removed through.
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid()) return;
  std::error_code error;
  if (!young_ones_too) {
    const auto changed = std::filesystem::last_write_time(path, error);
    if (error || std::filesystem::file_time_type::clock::now() - changed < kLeftAfter) return;
  }
  // A running engine holds its folder's lock from create until remove, so a lock taken without
  // waiting means nobody holds it; it is dropped when `folder` closes, after the removal.
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return;
  std::filesystem::remove_all(path, error);
  LOG_DEBUG(kTarget, "Removed {} that an engine which stopped early left behind",
            quirepdf::cos::display_path(path));
}

void remove_left_jobs(const std::filesystem::path& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    // A "job-" folder was locked before its rename, so it is swept at any age.
    if (name.starts_with(kJobPrefix)) remove_if_left(entry.path(), true);
    if (name.starts_with(kNewPrefix)) remove_if_left(entry.path(), false);
  }
}

// The locked folder under its job name: the same random part, or another one when that name
// is taken.
platform::Result<std::filesystem::path> name_as_job(const std::filesystem::path& made) {
  const std::string random = made.filename().string().substr(kNewPrefix.size());
  for (int draw = 0; draw < kNameDraws; ++draw) {
    std::filesystem::path job = made.parent_path() / (std::string(kJobPrefix) + random);
    if (draw > 0) job += fmt::format("-{}", draw);
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, job.c_str(), RENAME_NOREPLACE) == 0) {
      return job;
    }
    // Only a taken name leads to another draw; any other failure ends the loop and its errno is
    // reported.
    if (errno != EEXIST) break;
  }
  return platform::fail(
      platform::IoError::last_os_error(),
      fmt::format("failed to name the working folder {}", quirepdf::cos::display_path(made)));
}

}  // namespace

void remove_left_workspaces() {
  if (auto own = server::find_work_dir()) remove_left_jobs(*own);
}

platform::Result<MagickWorkspace> MagickWorkspace::create() {
  auto own = server::find_work_dir();
  const std::filesystem::path base = own ? *own : platform::temporary_folder();
  // Only the engine's own work folder is swept, never the shared temporary folder.
  if (own) remove_left_jobs(base);
  std::string name = (base / (std::string(kNewPrefix) + "XXXXXXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr)  // mode 0700, a name nobody had
    return platform::fail(
        platform::IoError::last_os_error(),
        fmt::format("failed to create a working folder in {}", quirepdf::cos::display_path(base)));
  MagickWorkspace work;
  // With path_ set, each failure below returns and the destructor removes the folder just made.
  work.path_ = name;
  work.folder_.reset(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!work.folder_.valid() || ::flock(work.folder_.get(), LOCK_EX) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to open the working folder {}",
                                      quirepdf::cos::display_path(work.path_)));
  auto job = name_as_job(work.path_);
  if (!job) return platform::fail(std::move(job.error()));
  work.path_ = std::move(*job);
  return work;
}

MagickWorkspace::MagickWorkspace(MagickWorkspace&& other) noexcept
    : path_(std::exchange(other.path_, {})), folder_(std::move(other.folder_)) {}

MagickWorkspace& MagickWorkspace::operator=(MagickWorkspace&& other) noexcept {
  if (this != &other) {
    // The folder this object holds already is removed before it takes over the other's.
    remove();
    path_ = std::exchange(other.path_, {});
    folder_ = std::move(other.folder_);
  }
  return *this;
}

MagickWorkspace::~MagickWorkspace() { remove(); }

void MagickWorkspace::remove() noexcept {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error)
    LOG_WARN(kTarget, "Could not remove the working folder {}: {}",
             quirepdf::cos::display_path(path_), error.message());
  path_.clear();
  // The lock is released only after the removal, so another engine's sweep cannot take it while
  // the folder is half gone.
  folder_.reset();
}

platform::Result<std::filesystem::path> magick_policy_folder() {
  std::error_code error;
  // A failed read sets `error`, which the check below turns into the same failure as a missing
  // policy.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = program.parent_path() / kPolicyFolder;
  struct stat info {};
  if (error || ::stat((folder / "policy.xml").c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return platform::fail(
        numerlib::server::Error::from_code(numerel::Internal),
        fmt::format("ImageMagick's policy for the engine, {}, is missing: images are not read "
                    "without it. Install the engine again",
                    quirepdf::cos::display_path(folder / "policy.xml")));
  return folder;
}

}  // namespace numerengine::magick
