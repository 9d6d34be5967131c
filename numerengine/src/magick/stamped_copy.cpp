/*
 * Writes the finished stamped image into a new file in the image's own folder and keeps that file
 * removable until it takes the image's place. bring_in duplicates the image's folder descriptor
 * and records a CopyNote holding the image's identity, the mode, the folder path and identity, and
 * later the copy's name, identity and size. It then either gives an unnamed O_TMPFILE a freshly
 * drawn name or, where the folder refuses unnamed files, falls back to write_named.
 * check_still_there, replace_image and remove all work through that held folder descriptor and the
 * recorded names, comparing file identities. After replace_image succeeds, release drops
 * ownership; otherwise the destructor or a move assignment removes the copy.
 */
#include "magick/stamped_copy.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "cos/save.hpp"
#include "magick/added_name.hpp"

namespace numerengine::magick {
namespace {

// Ten random characters make a taken name rare; a few draws make a failure for that reason
// all but impossible.
constexpr int kNameDraws = 16;

using quirepdf::cos::display_path;

// Builds an IoError of kind Other whose message is the displayed path followed by `what`, for a
// name that no longer holds the recorded file.
platform::IoError changed(const std::filesystem::path& path, std::string_view what) {
  return platform::IoError(platform::IoErrorKind::Other,
                           fmt::format("{} {}", display_path(path), what));
}

// The result's bytes into `copy`, which then takes `mode` and reaches the disk.
std::expected<void, platform::IoError> fill(int copy, const platform::File& result, unsigned mode) {
  // pread reads at an explicit offset, so the copy always starts from byte 0 of `result` and the
  // shared file position of `result` is neither used nor moved.
  std::array<char, 256 * 1024> buffer{};
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(result.fd(), buffer.data(), buffer.size(), offset);
    // An interrupted read is retried at the same offset, because offset has not advanced.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(platform::IoError::last_os_error());
    // A zero-byte read is end of file. An empty result still gets its mode and a sync.
    if (got == 0) break;
    // write may take fewer bytes than asked, so the chunk is written in a loop. Example: got
    // 262144 and put 100000 leaves 162144 bytes for the next write.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(copy, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return std::unexpected(platform::IoError::last_os_error());
      done += put;
    }
    offset += got;
  }
  // The mode is set only after all bytes are in, and fsync runs before the caller names or notes
  // the copy as whole. If fchmod fails, fsync is skipped.
  if (::fchmod(copy, static_cast<mode_t>(mode)) != 0 || ::fsync(copy) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  return {};
}

// A folder that holds no unnamed files (some network and older file systems).
bool unnamed_files_unsupported(int error) {
  // Only these errno values from an O_TMPFILE open lead to the named fallback. Any other errno is
  // reported as a failure.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

// Whatever copy this object owns is removed before it takes the other's state, so assigning over a
// live copy does not leave its file behind. Self-assignment is skipped because remove would
// otherwise delete the copy being kept.
StampedCopy& StampedCopy::operator=(StampedCopy&& other) noexcept {
  if (this != &other) {
    remove();
    folder_ = std::move(other.folder_);
    note_ = std::move(other.note_);
    held_ = std::move(other.held_);
    image_name_ = std::move(other.image_name_);
    through_link_ = other.through_link_;
  }
  return *this;
}

// An unsaved copy is removed when dropped. After release, folder_ is reset, so nothing is removed.
StampedCopy::~StampedCopy() { remove(); }

// The file is removed only while the folder is held and the copy's identity was recorded. A copy
// whose identity is still unknown is only released.
void StampedCopy::remove() noexcept {
  if (folder_.valid() && note_.copy) remove_own_copy(folder_.get(), note_);
  release();
}

// Resetting folder_ empties path() and turns any later remove into a no-op.
void StampedCopy::release() noexcept {
  folder_.reset();
  held_ = HeldNote();  // the note goes with the duty to remove the copy
}

// Joins the recorded folder path and the copy's name. For example, folder "/scans" and name N give
// "/scans/N".
std::filesystem::path StampedCopy::path() const {
  return folder_.valid() ? note_.folder_path / note_.name : std::filesystem::path();
}

platform::Result<StampedCopy> StampedCopy::bring_in(const ImagePlace& image, unsigned mode,
                                                    const platform::File& result) {
  StampedCopy copy;
  struct stat folder {};
  // F_DUPFD_CLOEXEC gives the copy its own descriptor for the folder, independent of image.folder
  // and not inherited by child processes. Its fstat identity goes into the note.
  copy.folder_.reset(::fcntl(image.folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.folder_.valid() || ::fstat(copy.folder_.get(), &folder) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          "failed to keep the image's folder open");
  copy.image_name_ = image.name;
  copy.through_link_ = image.through_link;
  // mode & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits, so 0100644 becomes 0644. The copy's name, identity and size start empty.
  copy.note_ = CopyNote{image.file, mode & 07777, image.folder_path, FileIdentity::of(folder),
                        {},         std::nullopt, std::nullopt};
  const std::string failed =
      fmt::format("failed to write the stamped copy beside {}", display_path(image.path()));

  // Unnamed until it is whole and noted: nobody can reach it by a name before, and an engine
  // killed before leaves nothing in the folder.
  platform::UniqueFd unnamed(
      ::openat(copy.folder_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!unnamed.valid()) {
    if (!unnamed_files_unsupported(errno))
      return platform::fail(platform::IoError::last_os_error(), failed);
    return copy.write_named(result, failed);
  }
  struct stat info {};
  // The unnamed file is filled, given the image's mode and synced before it has any name.
  if (auto filled = fill(unnamed.get(), result, copy.note_.image_mode); !filled)
    return platform::fail(std::move(filled.error()), failed);
  if (::fstat(unnamed.get(), &info) != 0)
    return platform::fail(platform::IoError::last_os_error(), failed);
  // Identity and size are taken after the fill, so they describe the finished file.
  copy.note_.copy = FileIdentity::of(info);
  copy.note_.size = static_cast<std::uint64_t>(info.st_size);
  // The /proc/self/fd path, linked with AT_SYMLINK_FOLLOW, is how an unnamed O_TMPFILE gets a
  // name.
  const std::string opened = fmt::format("/proc/self/fd/{}", unnamed.get());
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  // Each draw records its candidate name in the note before linking. Draw 1 writes the note and
  // later draws rewrite it, so the note always names the name being tried.
  for (int draw = 1;; ++draw) {
    copy.note_.name = added_name(image.name, *rng);
    if (auto noted = copy.note(draw == 1); !noted) return platform::fail(std::move(noted.error()));
    // A link never replaces anything: a name that is taken (by a file, a link) fails.
    if (::linkat(AT_FDCWD, opened.c_str(), copy.folder_.get(), copy.note_.name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
      return copy;
    // Any link error other than EEXIST fails at once. EEXIST fails after kNameDraws (16) taken
    // names.
    if (errno != EEXIST || draw == kNameDraws)
      return platform::fail(platform::IoError::last_os_error(), failed);
  }
}

// The first call creates the held note from note_. Every later call rewrites it through held_.
platform::Result<void> StampedCopy::note(bool first) {
  if (first) {
    auto held = HeldNote::write(note_);
    if (!held) return platform::fail(std::move(held.error()));
    held_ = std::move(*held);
    return {};
  }
  if (auto noted = held_.rewrite(note_); !noted)
    return platform::fail(std::move(noted.error()), "failed to write a note");
  return {};
}

platform::Result<StampedCopy> StampedCopy::write_named(const platform::File& result,
                                                       const std::string& failed) {
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  for (int draw = 1;; ++draw) {
    note_.name = added_name(image_name_, *rng);
    // The identity and size are cleared on each draw, so the note never pairs a new name with a
    // file made under an earlier name.
    note_.copy.reset();
    note_.size.reset();
    // Noted before it exists: an engine killed at any point leaves nothing unnoted.
    if (auto noted = note(draw == 1); !noted) return platform::fail(std::move(noted.error()));
    platform::UniqueFd made(::openat(folder_.get(), note_.name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid()) {
      // A taken name is retried with a new draw, up to draw 16.
      if (errno == EEXIST && draw < kNameDraws) continue;
      return platform::fail(platform::IoError::last_os_error(), failed);
    }
    struct stat info {};
    // open's 0600 is reduced by the umask, so fchmod sets exactly 0600 before identity is read.
    if (::fchmod(made.get(), 0600) != 0 || ::fstat(made.get(), &info) != 0) {
      const platform::IoError failure = platform::IoError::last_os_error();
      ::unlinkat(folder_.get(), note_.name.c_str(), 0);  // made just now, with O_EXCL
      return platform::fail(failure, failed);
    }
    note_.copy = FileIdentity::of(info);
    // The note holds the copy's identity before any bytes are written, so the file can be
    // recognised at every later point.
    if (auto noted = note(false); !noted) return platform::fail(std::move(noted.error()));
    // Written through the descriptor that made it: its name is never opened again.
    if (auto filled = fill(made.get(), result, note_.image_mode); !filled)
      return platform::fail(std::move(filled.error()), failed);
    if (::fstat(made.get(), &info) != 0)
      return platform::fail(platform::IoError::last_os_error(), failed);
    // The note is rewritten a third time, now with the final size.
    note_.size = static_cast<std::uint64_t>(info.st_size);
    if (auto noted = note(false); !noted) return platform::fail(std::move(noted.error()));
    // This object's state moves into the result that bring_in returns.
    return std::move(*this);
  }
}

std::expected<void, platform::IoError> StampedCopy::check_still_there() const {
  struct stat copy {};
  // AT_SYMLINK_NOFOLLOW makes a link placed under the name count as a non-regular entry instead of
  // being followed. A missing name, an unrecorded identity or a different identity also fails.
  if (::fstatat(folder_.get(), note_.name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(copy.st_mode) || !note_.copy || FileIdentity::of(copy) != *note_.copy)
    return std::unexpected(changed(path(),
                                   "is no longer the stamped copy that was written; "
                                   "nothing was saved"));
  return {};
}

// The image's name is checked first, then the copy's name, and only then does the rename run. The
// rename happens inside one folder descriptor, so the image's name is replaced in a single step.
std::expected<void, platform::IoError> StampedCopy::replace_image() {
  struct stat there {};
  if (::fstatat(folder_.get(), image_name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  if (!S_ISREG(there.st_mode) || FileIdentity::of(there) != note_.image)
    return std::unexpected(changed(note_.folder_path / image_name_,
                                   "was replaced after it was stamped; nothing was saved"));
  if (auto still = check_still_there(); !still) return still;
  if (::renameat(folder_.get(), note_.name.c_str(), folder_.get(), image_name_.c_str()) != 0) {
    // errno is saved before building the message, since the later calls may change it.
    const int error = errno;
    if (error == EPERM || error == EACCES)
      return std::unexpected(platform::IoError(
          platform::IoErrorKind::PermissionDenied,
          fmt::format("{} could not be replaced by its stamped copy: the folder lets only the "
                      "file's owner (or the folder's) replace it, and you are neither. Nothing "
                      "was saved; save it under a new name, or ask the file's owner to stamp it",
                      display_path(note_.folder_path / image_name_))));
    // Any other rename failure is passed on as its errno.
    return std::unexpected(platform::IoError::from_errno(error));
  }
  // Ownership is dropped, so the destructor keeps the file that now holds the image's name.
  release();
  return {};
}

}  // namespace numerengine::magick
