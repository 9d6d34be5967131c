#pragma once
// ImageMagick's own folder for one job: mode 0700 in the engine's data folder, so that what
// ImageMagick writes by name there (the stamped result, its pixel caches, its messages) can be
// reached by nobody else. Held locked while the job runs and removed with it; one that a
// killed engine left is removed when the next engine starts, or by the next job.
#include <filesystem>

#include "platform/error_chain.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::magick {

class MagickWorkspace {
 public:
  // A new folder in the engine's "work" folder (or, when the data folder cannot be found, in
  // the system's temporary folder).
  static platform::Result<MagickWorkspace> create();

  MagickWorkspace(MagickWorkspace&& other) noexcept;
  MagickWorkspace& operator=(MagickWorkspace&& other) noexcept;
  MagickWorkspace(const MagickWorkspace&) = delete;
  MagickWorkspace& operator=(const MagickWorkspace&) = delete;
  ~MagickWorkspace();

  const std::filesystem::path& path() const noexcept { return path_; }
  int fd() const noexcept { return folder_.get(); }

 private:
  MagickWorkspace() = default;
  void remove() noexcept;

  std::filesystem::path path_;
  platform::UniqueFd folder_;  // locked while the job runs
};

// Removes the working folders that engines killed while they ran left in the "work" folder:
// the pixel caches, frames and copies of their last batch.
void remove_left_workspaces();

// The folder holding the engine's ImageMagick policy ("policy.xml", allowing the TIFF and JPEG
// coders only), which the build puts beside the engine program in "numerengine-magick". Fails
// when it is not there: no image is read without it.
platform::Result<std::filesystem::path> magick_policy_folder();

}  // namespace numerengine::magick
