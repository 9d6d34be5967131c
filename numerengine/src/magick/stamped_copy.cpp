#include "magick/stamped_copy.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cos/save.hpp"

namespace numerengine::magick {
namespace {

// Ten random characters make a taken name rare; a few draws make a failure for that reason
// all but impossible.
constexpr int kNameDraws = 16;

using quirepdf::cos::display_path;

// The name that ImageMagick gives the first of the files it writes for a format of one frame:
// the stem followed by "-0", then the extension.
std::string first_frame_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + "-0";
  return name.substr(0, dot) + "-0" + name.substr(dot);
}

FileIdentity identity(const struct stat& info) { return FileIdentity{info.st_dev, info.st_ino}; }

platform::IoError changed(const std::filesystem::path& path, std::string_view what) {
  return platform::IoError(platform::IoErrorKind::Other,
                           fmt::format("{} {}", display_path(path), what));
}

}  // namespace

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

StampedCopy::~StampedCopy() { remove(); }

void StampedCopy::remove() noexcept {
  if (folder_.valid()) remove_own_copy(folder_.get(), note_.name, note_.copy, note_.image_mode);
  release();
}

void StampedCopy::release() noexcept {
  folder_.reset();
  held_ = HeldNote();  // the note goes with the duty to remove the copy
}

std::filesystem::path StampedCopy::path() const {
  return folder_.valid() ? note_.folder_path / note_.name : std::filesystem::path();
}

platform::Result<StampedCopy> StampedCopy::create(const ImagePlace& image, unsigned mode) {
  StampedCopy copy;
  struct stat folder {};
  copy.folder_.reset(::fcntl(image.folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.folder_.valid() || ::fstat(copy.folder_.get(), &folder) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          "failed to keep the image's folder open");
  copy.image_name_ = image.name;
  copy.through_link_ = image.through_link;
  copy.note_ =
      CopyNote{image.file, mode & 07777, image.folder_path, identity(folder), {}, std::nullopt};

  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  for (int draw = 1;; ++draw) {
    copy.note_.name = quirepdf::cos::sibling_temp_path(image.name, *rng).string();
    // Noted before it exists: an engine killed at any point leaves nothing unnoted.
    if (draw == 1) {
      auto held = HeldNote::write(copy.note_);
      if (!held) return platform::fail(std::move(held.error()));
      copy.held_ = std::move(*held);
    } else if (auto noted = copy.held_.rewrite(copy.note_); !noted) {
      return platform::fail(std::move(noted.error()), "failed to write a note");
    }
    platform::UniqueFd made(::openat(copy.folder_.get(), copy.note_.name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid()) {
      if (errno == EEXIST && draw < kNameDraws) continue;
      return platform::fail(
          platform::IoError::last_os_error(),
          fmt::format("failed to create a stamped copy beside {}", display_path(image.path())));
    }
    struct stat info {};
    if (::fchmod(made.get(), 0600) != 0 || ::fstat(made.get(), &info) != 0) {
      const platform::IoError failure = platform::IoError::last_os_error();
      ::unlinkat(copy.folder_.get(), copy.note_.name.c_str(), 0);  // made just now, with O_EXCL
      return platform::fail(failure, "failed to create a stamped copy");
    }
    copy.note_.copy = identity(info);
    if (auto noted = copy.held_.rewrite(copy.note_); !noted)
      return platform::fail(std::move(noted.error()), "failed to write a note");
    return copy;
  }
}

platform::Result<void> StampedCopy::settle() {
  const std::filesystem::path written = path();
  platform::UniqueFd file(::openat(folder_.get(), note_.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to find the stamped copy {}", display_path(written)));
  if (identity(info) != *note_.copy) return platform::fail(changed(written, "was replaced"));
  if (info.st_size == 0) {
    // Written frame by frame to files of ImageMagick's own: the first of them is the copy.
    const std::string first = first_frame_name(note_.name);
    file.reset(::openat(folder_.get(), first.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid() || ::fstat(file.get(), &info) != 0)
      return platform::fail(platform::IoError::last_os_error(),
                            fmt::format("failed to find the stamped copy {}",
                                        display_path(note_.folder_path / first)));
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1)
      return platform::fail(changed(note_.folder_path / first, "is not a file of ours"));
    remove_own_copy(folder_.get(), note_.name, note_.copy, note_.image_mode);
    note_.name = first;
    note_.copy = identity(info);
    if (auto noted = held_.rewrite(note_); !noted)
      return platform::fail(std::move(noted.error()), "failed to write a note");
  }
  // The copy is to take the image's place, so it gets the image's permissions.
  if (::fchmod(file.get(), static_cast<mode_t>(note_.image_mode)) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to set the mode of {}", display_path(path())));
  return {};
}

std::expected<void, platform::IoError> StampedCopy::replace_image() {
  struct stat there {};
  if (::fstatat(folder_.get(), image_name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  if (!S_ISREG(there.st_mode) || identity(there) != note_.image)
    return std::unexpected(changed(note_.folder_path / image_name_,
                                   "was replaced after it was stamped; nothing was saved"));
  if (::renameat(folder_.get(), note_.name.c_str(), folder_.get(), image_name_.c_str()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  release();
  return {};
}

}  // namespace numerengine::magick
