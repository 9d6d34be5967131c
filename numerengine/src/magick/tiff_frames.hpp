#pragma once
// A stamped TIFF file written frame by frame: ImageMagick 6 takes a compression and a
// photometric interpretation for the whole file it writes, writes JPEG-in-TIFF only when told
// to for every frame, and Group 3 only in 1-D coding. So the script writes each frame to a file
// of its own, in a private folder, and tiffcp joins them, encoding each frame as its original
// was where ImageMagick cannot.
#include <filesystem>
#include <string>
#include <vector>

#include "magick/identify.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::magick {

// The quality that JPEG-in-TIFF frames are encoded at: ImageMagick's own for them (which
// identify reports for every such frame, since a TIFF does not record it).
inline constexpr int kJpegInTiffQuality = 92;

// A folder of its own in the engine's "frames" folder, locked while it is in use and removed
// with what it holds. A folder that no engine locks was left by one that was killed, and goes
// when the next folder is made.
class FrameFolder {
 public:
  static platform::Result<FrameFolder> create();
  FrameFolder(FrameFolder&& other) noexcept = default;
  FrameFolder& operator=(FrameFolder&&) = delete;
  FrameFolder(const FrameFolder&) = delete;
  ~FrameFolder();
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  FrameFolder(std::filesystem::path path, platform::UniqueFd lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  platform::UniqueFd lock_;  // the folder itself, locked
};

// The name of frame `index`'s file in the folder.
std::string frame_file_name(std::size_t index);

// Sets the Group 3 options of the frames compressed so ("Fax"), read by tiffinfo from the open
// image; does nothing when there are none.
platform::Result<void> read_group3_options(const platform::File& image,
                                           std::vector<PageInfo>& pages);

// tiffcp's options that encode a frame as `page` was encoded: JPEG (in YCbCr or RGB, as it
// was) and Group 3 with its options; none for the others, which tiffcp keeps as they were
// written.
std::vector<std::string> join_options(const PageInfo& page);

// Joins the frames' files of `folder`, in order, into `output` with tiffcp: one run for each
// stretch of frames that take the same options.
platform::Result<void> join_tiff_frames(const std::filesystem::path& folder,
                                        const std::vector<PageInfo>& pages,
                                        const std::filesystem::path& output);

}  // namespace numerengine::magick
