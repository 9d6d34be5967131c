#pragma once
// What the engine stamps at most, checked before any work starts: a page whose pixels would not
// fit ImageMagick's memory, a file whose pixels would take hours, or one whose stamped copy the
// working folder's disk cannot hold, is refused with its page count and size named.
#include <cstdint>
#include <string_view>
#include <vector>

#include "magick/frame_batches.hpp"
#include "magick/identify.hpp"
#include "magick/magick_workspace.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::magick {

// A 600 ppi scan of a tabloid page (6600 x 10200, 67 million pixels) and no more: ImageMagick
// keeps 8 bytes a pixel, and a page with its stamped copy then still fits its memory limit.
inline constexpr double kFramePixelLimit = 68e6;
// About 2,300 pages of 300 ppi legal scans: an hour or more of ImageMagick's work.
inline constexpr double kFilePixelLimit = 25e9;
// ImageMagick's disk for the pixel cache of one run, at most (its policy says the same).
inline constexpr std::uint64_t kMagickDiskLimit = 1ull << 30;

// The disk that one run of ImageMagick on `batch` may fill with pixel cache: the batch and a
// copy of its largest frame, 8 bytes a pixel, within kMagickDiskLimit.
std::uint64_t batch_disk_limit(const std::vector<PageInfo>& pages, FrameRange batch);

// Fails with Error BadRequest, naming the image (`shown`), its pages and its size
// (`file_size`), when a page or the whole file is beyond the bounds above, or when the working
// folder's file system has less free space than the stamped copy and one batch's cache need.
platform::Result<void> check_image_bounds(const std::vector<PageInfo>& pages,
                                          std::uint64_t file_size, const MagickWorkspace& work,
                                          std::string_view shown);

}  // namespace numerengine::magick
