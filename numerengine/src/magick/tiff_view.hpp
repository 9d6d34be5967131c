#pragma once
// ImageMagick 6 reads frame k of a TIFF file only after it has read the k frames before it
// (their tags, and memory for each), so reading a long file a batch at a time from its start
// would take time and memory that grow with the square of its pages; and it picks frames by
// their page numbers, which scanners write as they please. A view is a copy of the image in
// the job's folder whose header names the batch's first directory as the file's first, and
// whose batch's last directory names no next one: ImageMagick reads the batch's frames as the
// whole file. Every other byte is the image's own, so its offsets still hold.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "magick/magick_workspace.hpp"
#include "magick/tiff_directory.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

class TiffView {
 public:
  // Copies the open image (a classic or big TIFF file, in either byte order) into `work`.
  static platform::Result<TiffView> create(const platform::File& image,
                                           const MagickWorkspace& work);

  // The view holds the directories from the one at `first` to the one at `last` (both as
  // read_tiff_directories listed them, `last` at or after `first` in the chain).
  platform::Result<void> select(std::uint64_t first, std::uint64_t last);

  const platform::File& file() const noexcept { return file_; }

 private:
  TiffView(platform::File file, TiffFile layout) : file_(std::move(file)), layout_(layout) {}

  std::expected<void, platform::IoError> write_offset(std::uint64_t at, std::uint64_t value);

  platform::File file_;
  TiffFile layout_;  // the copy's header, which reads its directories
  // Where the chain was cut, and the offset that stood there.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cut_;
};

}  // namespace numerengine::magick
