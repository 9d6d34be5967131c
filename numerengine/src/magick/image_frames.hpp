#pragma once
// The frames of an open JPEG or TIFF image, read a bounded number at a time: identify describes
// them (without decoding a pixel), and for a TIFF image its directories add where each one is
// and what identify does not tell without decoding (alpha, Group 3 options, tiles).
#include <optional>
#include <string_view>
#include <vector>

#include "magick/frame_batches.hpp"
#include "magick/identify.hpp"
#include "magick/image_kind.hpp"
#include "magick/magick_workspace.hpp"
#include "magick/tiff_frames.hpp"
#include "magick/tiff_view.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

// The frames that one identify run describes at most: its memory grows with them.
inline constexpr std::size_t kIdentifyFrames = 1024;

// Where ImageMagick reads a range of the image's frames from.
class FrameSource {
 public:
  FrameSource(const platform::File& image, ImageKind kind, const MagickWorkspace& work,
              std::vector<TiffDirectory> directories)
      : image_(image), kind_(kind), work_(work), directories_(std::move(directories)) {}

  // The file whose frames are those of `range`: the image itself when the range holds all of
  // them (or the image is a JPEG file), else its view (a TiffView, made at the first need).
  platform::Result<const platform::File*> holding(FrameRange range);

  const std::vector<TiffDirectory>& directories() const noexcept { return directories_; }
  const platform::File& image() const noexcept { return image_; }

 private:
  const platform::File& image_;
  ImageKind kind_;
  const MagickWorkspace& work_;
  std::vector<TiffDirectory> directories_;
  std::optional<TiffView> view_;
};

struct ImageFrames {
  std::vector<PageInfo> pages;
  FrameSource source;
};

// The frames of the open image, identified kIdentifyFrames at a time; fails as identify_pages
// and read_tiff_directories do, and with Error Corrupt when they disagree on the frames.
platform::Result<ImageFrames> identify_frames(const platform::File& image, ImageKind kind,
                                              std::string_view shown, const MagickWorkspace& work);

}  // namespace numerengine::magick
