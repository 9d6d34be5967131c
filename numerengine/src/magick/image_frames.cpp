/*
 * Gathers the frame descriptions of an open image. A JPEG is identified in one run. A TIFF first
 * has its directories read, then is identified kIdentifyFrames at a time through
 * FrameSource::holding. holding gives the image itself when a range covers every frame, and
 * otherwise a TiffView, made once and kept, that it points at the range's directories. Afterwards
 * the directory count must match identify's, and the fields that identify does not print are
 * copied from the directories.
 */
#include "magick/image_frames.hpp"

#include <fmt/format.h>

#include "server/error.hpp"

namespace numerengine::magick {

platform::Result<const platform::File*> FrameSource::holding(FrameRange range) {
  // A JPEG, or a range that runs from frame 0 to the last, needs no view.
  if (kind_ != ImageKind::Tiff || (range.first == 0 && range.end >= directories_.size()))
    return &image_;
  if (!view_) {
    auto view = TiffView::create(image_, work_);
    if (!view) return platform::fail(std::move(view.error()));
    view_.emplace(std::move(*view));
  }
  // The view is pointed at the first and last directories by their offsets; range.end is one past
  // the last frame, so the range must not be empty.
  if (auto pointed =
          view_->select(directories_[range.first].offset, directories_[range.end - 1].offset);
      !pointed)
    return platform::fail(std::move(pointed.error()));
  return &view_->file();
}

platform::Result<ImageFrames> identify_frames(const platform::File& image, ImageKind kind,
                                              std::string_view shown, const MagickWorkspace& work) {
  if (kind == ImageKind::Jpeg) {
    auto pages = identify_pages(image, kind, shown, work);
    if (!pages) return platform::fail(std::move(pages.error()));
    return ImageFrames{std::move(*pages), FrameSource(image, kind, work, {})};
  }
  if (auto checked = check_content(image, kind, shown); !checked)
    return platform::fail(std::move(checked.error()));
  auto directories = read_tiff_directories(image);
  if (!directories) {
    // What ImageMagick says of a file that it cannot read either is what the user sees.
    if (auto read = identify_pages(image, kind, shown, work); !read)
      return platform::fail(std::move(read.error()));
    return platform::fail(std::move(directories.error()),
                          fmt::format("failed to read the frames of {}", shown));
  }
  ImageFrames frames{{}, FrameSource(image, kind, work, std::move(*directories))};
  const std::size_t count = frames.source.directories().size();
  // The ranges run 0 to 1024, 1024 to 2048 and so on; 2500 frames make three runs, the last of
  // 452.
  for (std::size_t first = 0; first < count; first += kIdentifyFrames) {
    const FrameRange range{first, std::min(count, first + kIdentifyFrames)};
    auto file = frames.source.holding(range);
    if (!file) return platform::fail(std::move(file.error()));
    auto pages = identify_pages(**file, kind, shown, work);
    if (!pages) return platform::fail(std::move(pages.error()));
    frames.pages.insert(frames.pages.end(), pages->begin(), pages->end());
  }
  // Pages are matched to directories by position below, so a count that differs is refused before
  // any fields are copied.
  if (frames.pages.size() != count)
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          fmt::format("{} holds {} frames by its directories and {} by "
                                      "ImageMagick's: it is damaged",
                                      shown, count, frames.pages.size()));
  for (std::size_t i = 0; i < count; ++i) {
    frames.pages[i].group3_options = frames.source.directories()[i].group3_options;
    // This replaces identify's alpha answer with the directory's extra samples.
    frames.pages[i].has_alpha = frames.source.directories()[i].extra_samples;
    frames.pages[i].tiles = frames.source.directories()[i].tiles;
  }
  return frames;
}

}  // namespace numerengine::magick
