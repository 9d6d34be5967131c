#include "magick/frame_batches.hpp"

namespace numerengine::magick {

// Computed in doubles, so the product does not depend on the integer types of width and height.
double pixels_of(const PageInfo& page) {
  return static_cast<double>(page.width) * static_cast<double>(page.height);
}

std::vector<FrameRange> plan_batches(const std::vector<PageInfo>& pages) {
  std::vector<FrameRange> batches;
  for (std::size_t first = 0; first < pages.size();) {
    double pixels = pixels_of(pages[first]);
    std::size_t end = first + 1;
    // The first frame is always taken. For example, frames of 1.5e6 and 0.6e6 pixels sum to 2.1e6,
    // over kBatchPixels, so each becomes a batch of its own.
    while (end < pages.size() && end - first < kBatchFrames &&
           pixels + pixels_of(pages[end]) <= kBatchPixels)
      pixels += pixels_of(pages[end++]);
    batches.push_back({first, end});
    first = end;
  }
  return batches;
}

}  // namespace numerengine::magick
