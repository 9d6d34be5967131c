/*
 * Puts a backup or restore at a new name by hard-linking the opened file through its descriptor's
 * /proc name, or by copying its bytes when that fails. The path overload opens the source and
 * passes the open file to the descriptor overload, so both end in one linkat attempt and then
 * copy_with_mode, which creates the destination new with the source's permission bits and removes
 * it unless the copy completes and syncs.
 */
#include "magick/link_or_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/owned_file.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";

std::expected<void, platform::IoError> copy_with_mode(const platform::File& source,
                                                      const std::filesystem::path& destination) {
  // A descriptor of its own, so that reading from the start moves no one else's offset.
  auto input = source.reopen_read_only();
  if (!input) return std::unexpected(std::move(input.error()));
  auto mode = input->mode();
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto output = platform::File::create_new(destination, *mode);
  if (!output) return std::unexpected(std::move(output.error()));
  // Removes the half-written destination on any early return below, until release keeps it once it
  // is synced.
  OwnedFile partial(destination);

  std::array<char, 64 * 1024> buffer{};
  while (true) {
    auto count = input->read(buffer);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count == 0) break;
    if (auto written = output->write_all(std::string_view(buffer.data(), *count)); !written)
      return std::unexpected(std::move(written.error()));
  }
  if (auto synced = output->sync(); !synced) return std::unexpected(std::move(synced.error()));
  partial.release();
  return {};
}

}  // namespace

std::expected<void, platform::IoError> link_or_copy_file(const std::filesystem::path& source,
                                                         const std::filesystem::path& destination) {
  auto input = platform::File::open_read_only(source);
  if (!input) return std::unexpected(std::move(input.error()));
  return link_or_copy_file(*input, quirepdf::cos::display_path(source), destination);
}

std::expected<void, platform::IoError> link_or_copy_file(const platform::File& source,
                                                         std::string_view shown,
                                                         const std::filesystem::path& destination) {
  LOG_DEBUG(kTarget, "link_or_copy_file(\"{}\", \"{}\")", shown,
            quirepdf::cos::display_path(destination));
  // Through the descriptor's name in /proc a link is made to the open file itself.
  const std::string opened = source.descriptor_path();
  // AT_SYMLINK_FOLLOW makes linkat link the file that the /proc name points to, not the /proc
  // entry itself; any failure (another file system, no permission, an existing name) falls through
  // to the copy, whose create_new then reports an existing destination.
  if (::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return {};
  return copy_with_mode(source, destination);
}

}  // namespace numerengine::magick
