/*
 * Decides, before any stamping, whether an image is within bounds. It checks each page's pixels,
 * then the file's total, then the disk space the work needs against what the workspace's file
 * system has free. The disk need comes from the batches that plan_batches makes, taking the
 * largest cache any one of them may use, plus room for the image's copy and the stamped copy. Each
 * refusal is a BadRequest naming the image, its page count and its size.
 */
#include "magick/image_bounds.hpp"

#include <sys/statvfs.h>

#include <algorithm>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

// A stamped copy is at most this many times its original (a JPEG-in-TIFF page encoded anew at
// ImageMagick's quality), and a few kilobytes more a page (the stamp, the tags).
constexpr std::uint64_t kCopyFactor = 3;
constexpr std::uint64_t kCopyBytesPerPage = 16 * 1024;
// ImageMagick's pixel cache per pixel, the same 8 bytes that kFramePixelLimit's comment assumes.
constexpr std::uint64_t kBytesPerPixel = 8;

std::string megabytes(std::uint64_t bytes) {
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

numerlib::server::Error refusal(std::string text) {
  return numerlib::server::Error::bad_request(std::move(text));
}

std::string pages_and_size(std::string_view shown, std::size_t pages, std::uint64_t size) {
  return fmt::format("{} ({} page{}, {})", shown, pages, pages == 1 ? "" : "s", megabytes(size));
}

}  // namespace

std::uint64_t batch_disk_limit(const std::vector<PageInfo>& pages, FrameRange batch) {
  double pixels = 0;
  double largest = 0;
  for (std::size_t i = batch.first; i < batch.end; ++i) {
    pixels += pixels_of(pages[i]);
    largest = std::max(largest, pixels_of(pages[i]));
  }
  // The batch's frames plus one more copy of its largest. For example, two 10-million-pixel frames
  // give 30 million pixels, which is 240 MB and well under the 1 GiB cap.
  const double bytes = (pixels + largest) * kBytesPerPixel;
  return bytes >= static_cast<double>(kMagickDiskLimit) ? kMagickDiskLimit
                                                        : static_cast<std::uint64_t>(bytes);
}

platform::Result<void> check_image_bounds(const std::vector<PageInfo>& pages,
                                          std::uint64_t file_size, const MagickWorkspace& work,
                                          std::string_view shown) {
  const std::string named = pages_and_size(shown, pages.size(), file_size);
  double total = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const double pixels = pixels_of(pages[i]);
    // The negated <= also refuses a NaN pixel count, since every comparison with NaN is false.
    if (!(pixels <= kFramePixelLimit))
      return platform::fail(refusal(fmt::format(
          "{}: page {} claims {} x {} pixels, more than the {} million pixels a page may have "
          "(a 600 ppi scan of a tabloid page has 67 million); it is not stamped",
          named, i + 1, pages[i].width, pages[i].height, kFramePixelLimit / 1e6)));
    total += pixels;
  }
  if (!(total <= kFilePixelLimit))
    return platform::fail(refusal(fmt::format(
        "{} holds {:.0f} million pixels in all, more than the {:.0f} million that one file may "
        "have (stamping it would take hours); it is not stamped. Split it into files of fewer "
        "pages",
        named, total / 1e6, kFilePixelLimit / 1e6)));

  std::uint64_t cache = 0;
  for (const FrameRange& batch : plan_batches(pages))
    cache = std::max(cache, batch_disk_limit(pages, batch));
  // The image's copy that the batches read, the stamped copy, and one batch's pixel cache.
  const std::uint64_t need =
      file_size + kCopyFactor * file_size + kCopyBytesPerPage * pages.size() + cache;
  struct statvfs disk {};
  if (::fstatvfs(work.fd(), &disk) != 0) return {};  // no figure to refuse by
  // Blocks available to unprivileged processes times the fragment size, giving the free space in
  // bytes.
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  if (free < need)
    return platform::fail(refusal(fmt::format(
        "{} needs about {} of free disk space to be stamped, and {} has {}; it is not stamped. "
        "Free some space, or split it into files of fewer pages",
        named, megabytes(need), quirepdf::cos::display_path(work.path().parent_path()),
        megabytes(free))));
  return {};
}

}  // namespace numerengine::magick
