/*
 * Builds a view: copies the image into the workspace as view.tif and keeps the copy's header as a
 * TiffFile. select rewrites two offset fields in the copy so that its chain runs only from one
 * directory to another. Each select first restores the field that the previous cut overwrote, so
 * batches can be selected in turn on a single copy.
 */
#include "magick/tiff_view.hpp"

#include <sys/sendfile.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/tiff_directory.hpp"
#include "platform/positional_io.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kViewName = "view.tif";

platform::IoError last_error() { return platform::IoError::last_os_error(); }

// The whole file, from its start whatever its offset.
std::expected<void, platform::IoError> copy_file(int from, int to) {
  // The offset starts at 0 and is advanced by the kernel, so the copy starts at the file's start
  // whatever the source descriptor's position. The output uses its own position.
  off_t offset = 0;
  while (true) {
    const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, 1u << 30, 0);
    if (copied < 0 && errno == EINTR) continue;
    // These errors mean copy_file_range cannot serve this pair of files. The sendfile loop
    // continues from the offset already reached, so no byte is copied twice.
    if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) break;
    if (copied < 0) return std::unexpected(last_error());
    if (copied == 0) return {};
  }
  // Another file system, or one that cannot: through the kernel's buffers instead.
  while (true) {
    const ssize_t sent = ::sendfile(to, from, &offset, 1u << 30);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return std::unexpected(last_error());
    if (sent == 0) return {};
  }
}

}  // namespace

platform::Result<TiffView> TiffView::create(const platform::File& image,
                                            const MagickWorkspace& work) {
  // The name is fixed, so a workspace holds one view.
  const std::filesystem::path path = work.path() / kViewName;
  auto file = platform::File::create_new(path, 0600);
  if (!file)
    return platform::fail(std::move(file.error()),
                          fmt::format("failed to create {}", quirepdf::cos::display_path(path)));
  if (auto copied = copy_file(image.fd(), file->fd()); !copied)
    return platform::fail(
        std::move(copied.error()),
        fmt::format("failed to copy the image to {}", quirepdf::cos::display_path(path)));
  // The copy's header: what the view's directories are read by.
  auto copy = TiffFile::open(file->fd());
  if (!copy) return platform::fail(std::move(copy.error()), "failed to read the image's copy");
  // A copy with no TIFF header cannot be cut, so this fails as Corrupt.
  if (!*copy)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "the image has no TIFF header");
  return TiffView(std::move(*file), **copy);
}

std::expected<void, platform::IoError> TiffView::write_offset(std::uint64_t at,
                                                              std::uint64_t value) {
  std::array<unsigned char, 8> bytes{};
  // The field is as wide as the copy's offsets, taken from its header.
  const std::span field(bytes.data(), layout_.offset_width());
  layout_.put(field, value);
  return platform::write_all_at(file_.fd(), at, field);
}

platform::Result<void> TiffView::select(std::uint64_t first, std::uint64_t last) {
  // A classic TIFF cannot point past UINT32_MAX.
  if (!layout_.big() && (first > UINT32_MAX || last > UINT32_MAX))
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory lies beyond what a TIFF file can point at");
  // Restored before the last directory is read, because its next field may be the one the previous
  // cut set to 0; otherwise cut_ would record 0 instead of the true next offset.
  if (cut_) {
    if (auto restored = write_offset(cut_->first, cut_->second); !restored)
      return platform::fail(std::move(restored.error()), "failed to write the image's copy");
    cut_.reset();
  }
  // The last directory names no next one.
  auto directory = layout_.directory(last);
  if (!directory)
    return platform::fail(std::move(directory.error()), "failed to read the image's copy");
  if (!*directory)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory of the image lies beyond its end");
  if (auto started = write_offset(layout_.first_field(), first); !started)
    return platform::fail(std::move(started.error()), "failed to write the image's copy");
  if (auto ended = write_offset((*directory)->next_field, 0); !ended)
    return platform::fail(std::move(ended.error()), "failed to write the image's copy");
  // Remembers the field and its original offset so that the next select can rejoin the chain.
  cut_.emplace((*directory)->next_field, (*directory)->next);
  return {};
}

}  // namespace numerengine::magick
