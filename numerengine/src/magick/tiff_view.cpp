#include "magick/tiff_view.hpp"

#include <sys/sendfile.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/positional_io.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kViewName = "view.tif";

platform::IoError last_error() { return platform::IoError::last_os_error(); }

// The whole file, from its start whatever its offset.
std::expected<void, platform::IoError> copy_file(int from, int to) {
  off_t offset = 0;
  while (true) {
    const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, 1u << 30, 0);
    if (copied < 0 && errno == EINTR) continue;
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
  std::array<unsigned char, 4> head{};
  if (auto got = platform::read_exact_at(image.fd(), 0, head); !got || !*got)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "the image is too short to be a TIFF file");
  const bool little = head[0] == 'I';
  const bool big = (little ? head[2] : head[3]) == 43;
  const std::filesystem::path path = work.path() / kViewName;
  auto file = platform::File::create_new(path, 0600);
  if (!file)
    return platform::fail(std::move(file.error()),
                          fmt::format("failed to create {}", quirepdf::cos::display_path(path)));
  if (auto copied = copy_file(image.fd(), file->fd()); !copied)
    return platform::fail(
        std::move(copied.error()),
        fmt::format("failed to copy the image to {}", quirepdf::cos::display_path(path)));
  return TiffView(std::move(*file), big, little);
}

std::expected<void, platform::IoError> TiffView::write_offset(std::uint64_t at,
                                                              std::uint64_t value) {
  const std::size_t width = big_ ? 8 : 4;
  std::array<unsigned char, 8> bytes{};
  for (std::size_t i = 0; i < width; ++i)
    bytes[little_ ? i : width - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
  return platform::write_all_at(file_.fd(), at, std::span(bytes.data(), width));
}

platform::Result<void> TiffView::select(std::uint64_t first, std::uint64_t last) {
  const std::size_t width = big_ ? 8 : 4;
  if (!big_ && (first > UINT32_MAX || last > UINT32_MAX))
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory lies beyond what a TIFF file can point at");
  if (cut_) {
    if (auto restored = write_offset(cut_->first, cut_->second); !restored)
      return platform::fail(std::move(restored.error()), "failed to write the image's copy");
    cut_.reset();
  }
  // The last directory: its entry count (2 bytes, or 8 in a big TIFF), its entries (12 bytes
  // each, or 20), then the offset of the next directory.
  std::array<unsigned char, 8> bytes{};
  const std::size_t count_width = big_ ? 8 : 2;
  if (auto got = platform::read_exact_at(file_.fd(), last, std::span(bytes.data(), count_width));
      !got || !*got)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory of the image lies beyond its end");
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < count_width; ++i)
    count |= std::uint64_t{bytes[little_ ? i : count_width - 1 - i]} << (8 * i);
  if (count > (1u << 20))
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory of the image claims too many entries");
  const std::uint64_t next = last + count_width + count * (big_ ? 20 : 12);
  std::array<unsigned char, 8> old{};
  if (auto got = platform::read_exact_at(file_.fd(), next, std::span(old.data(), width));
      !got || !*got)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "a directory of the image lies beyond its end");
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < width; ++i)
    previous |= std::uint64_t{old[little_ ? i : width - 1 - i]} << (8 * i);
  // The first directory's offset: 4 bytes at 4, or in a big TIFF 8 bytes at 8.
  if (auto started = write_offset(big_ ? 8 : 4, first); !started)
    return platform::fail(std::move(started.error()), "failed to write the image's copy");
  if (auto ended = write_offset(next, 0); !ended)
    return platform::fail(std::move(ended.error()), "failed to write the image's copy");
  cut_.emplace(next, previous);
  return {};
}

}  // namespace numerengine::magick
