#pragma once
// A multi-frame image is stamped a batch of frames at a time, so that ImageMagick holds only a
// few pages' pixels whatever the page count, and no command line grows with the pages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "magick/identify.hpp"

namespace numerengine::magick {

// Frames [first, end) of the image.
struct FrameRange {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - first; }
  bool operator==(const FrameRange&) const = default;
};

// The pixels of a batch. A frame larger than that is a batch of its own, which ImageMagick
// stamps in place: each frame of a batch of several is stamped on a copy of its pixels, which
// costs more than a run of its own once a frame has more pixels than a 200 ppi half letter page.
inline constexpr double kBatchPixels = 2e6;
// The frames of a batch at most: each takes about 300 bytes of the command line.
inline constexpr std::size_t kBatchFrames = 256;

// Consecutive runs of frames, each within kBatchPixels (or a single frame) and kBatchFrames.
std::vector<FrameRange> plan_batches(const std::vector<PageInfo>& pages);

// A frame's pixels, as ImageMagick counts them for its cache.
double pixels_of(const PageInfo& page);

}  // namespace numerengine::magick
