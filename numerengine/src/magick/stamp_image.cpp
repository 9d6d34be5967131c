// Stamping a JPEG or TIFF file: identify its frames, back it up, write and run the script.
#include "magick/stamp_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/copy_note.hpp"
#include "magick/image_kind.hpp"
#include "magick/magick_workspace.hpp"
#include "magick/identify.hpp"
#include "magick/image_bounds.hpp"
#include "magick/image_frames.hpp"
#include "magick/image_place.hpp"
#include "magick/image_script.hpp"
#include "magick/magick_run.hpp"
#include "magick/run_script.hpp"
#include "magick/stamp_allowed.hpp"
#include "magick/stamped_copy.hpp"
#include "magick/tiff_frames.hpp"
#include "magick/tiff_join.hpp"
#include "magick/undo_backup.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

using quirepdf::cos::display_path;

constexpr const char* kScriptName = "script.txt";

platform::Result<OwnedFile> write_script(const MagickWorkspace& work, const std::string& text) {
  const std::filesystem::path path = work.path() / kScriptName;
  platform::UniqueFd made(
      ::openat(work.fd(), kScriptName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!made.valid())
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to create {}", display_path(path)));
  OwnedFile script(path);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(made.get(), text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0)
      return platform::fail(platform::IoError::last_os_error(),
                            fmt::format("failed to write {}", display_path(path)));
    done += static_cast<std::size_t>(put);
  }
  return script;
}

// What every batch of one stamp shares.
struct StampJob {
  const numerel::StampRequest& request;
  const FontMap& fonts;
  ImageKind kind;
  std::string_view shown;
  const MagickWorkspace& work;
  ImageFrames& frames;
  std::string backup;  // its name
  TiffJoiner joiner;   // a TIFF image's stamped copy
  std::uint64_t image_size = 0;
  std::uint64_t copied = 0;  // bytes that frames without a stamp added to the copy
};

// The frames of `batch` stamped: a JPEG image written whole to `result`, a TIFF image's frames
// each to a file of the working folder and joined to the end of `result`.
platform::Result<void> stamp_batch(StampJob& job, FrameRange batch,
                                   const std::filesystem::path& result) {
  auto file = job.frames.source.holding(batch);
  if (!file) return platform::fail(std::move(file.error()));
  const bool tiff = job.kind == ImageKind::Tiff;
  // Read and written with the coder that the name promises, whatever the bytes look like.
  const std::string coder(coder_prefix(job.kind));
  const std::vector<PageInfo>& pages = job.frames.pages;
  const std::string text = image_script(
      job.request, coder + kImageName, job.fonts.lookup(job.request.font()), pages, job.backup,
      tiff ? job.work.path() : std::filesystem::path(coder + result.string()),
      tiff ? Writing::FrameByFrame : Writing::WholeFile, batch);
  // The pixel cache that the batch may put on disk, set before its image is read.
  const std::string limit = fmt::format("-limit disk {}\n", batch_disk_limit(pages, batch));
  auto script = write_script(job.work, limit + text);
  if (!script) return platform::fail(std::move(script.error()));
  if (auto ran = run_script(std::move(*script), **file, job.shown, job.work); !ran)
    return platform::fail(std::move(ran.error()));
  if (tiff) return join_tiff_frames(job.joiner, job.work.path(), pages, batch);
  return {};
}

// The frames of a batch that no stamp falls on, copied from the image as they are, when the
// joiner copies every one of them (false: none was copied).
platform::Result<bool> copy_unstamped(StampJob& job, FrameRange batch) {
  const FrameSource& source = job.frames.source;
  for (std::size_t i = batch.first; i < batch.end; ++i) {
    auto copies = job.joiner.can_append(source.image(), source.directories()[i].offset);
    if (!copies || !*copies) return copies;
  }
  for (std::size_t i = batch.first; i < batch.end; ++i) {
    const std::uint64_t before = job.joiner.written();
    auto appended = job.joiner.append(source.image(), source.directories()[i].offset);
    if (!appended) return platform::fail(std::move(appended.error()));
    if (!*appended)
      return platform::fail(numerlib::server::Error::from_code(numerel::Internal),
                            fmt::format("frame {} of {} could not be copied", i + 1, job.shown));
    // Frames that share their data would copy it again and again: the copies stay within the
    // image's own size (and their directories' share of it).
    job.copied += job.joiner.written() - before;
    if (job.copied > 2 * job.image_size + (1u << 20))
      return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                            fmt::format("the frames of {} share their data: it is damaged and "
                                        "was not stamped",
                                        job.shown));
  }
  return true;
}

// Writes the stamped copy `result` in the working folder, a batch of frames at a time.
platform::Result<void> write_stamped_copy(StampJob& job, const std::filesystem::path& result) {
  const std::size_t stamped =
      std::min(job.frames.pages.size(), static_cast<std::size_t>(job.request.stamp_specs_size()));
  for (const FrameRange& batch : plan_batches(job.frames.pages)) {
    if (job.kind == ImageKind::Tiff && batch.first >= stamped) {
      auto copied = copy_unstamped(job, batch);
      if (!copied) return platform::fail(std::move(copied.error()));
      if (*copied) continue;
    }
    if (auto done = stamp_batch(job, batch, result); !done)
      return platform::fail(std::move(done.error()));
  }
  return {};
}

// The frames of the open image, refused when the engine cannot stamp them all.
platform::Result<ImageFrames> stampable_frames(const platform::File& opened, ImageKind kind,
                                               std::string_view shown,
                                               const MagickWorkspace& work) {
  auto frames = identify_frames(opened, kind, shown, work);
  if (!frames) return platform::fail(std::move(frames.error()));
  auto size = opened.size();
  if (!size)
    return platform::fail(std::move(size.error()),
                          fmt::format("failed to read the size of {}", shown));
  if (auto bounded = check_image_bounds(frames->pages, *size, work, shown); !bounded)
    return platform::fail(std::move(bounded.error()));
  if (frames->pages.size() > 1 && kind == ImageKind::Jpeg)
    return platform::fail(numerlib::server::Error::bad_request(fmt::format(
        "{} holds {} frames, and a JPEG file holds only one: stamping it would lose the others",
        shown, frames->pages.size())));
  return frames;
}

ImageStamp stamp_of(const numerel::StampRequest& request, const ImagePlace& place, StampedCopy copy,
                    std::size_t frames) {
  ImageStamp stamp{{}, {place.requested, std::move(copy), std::nullopt}};
  stamp.response.set_page_count(static_cast<std::uint32_t>(frames));
  stamp.response.set_page_stamped_count(static_cast<std::uint32_t>(
      std::min(frames, static_cast<std::size_t>(request.stamp_specs_size()))));
  stamp.response.set_page_renamed_count(0);
  return stamp;
}

}  // namespace

platform::Result<ImageStamp> stamp_image(const numerel::StampRequest& request,
                                         const FontMap& fonts) {
  const std::filesystem::path requested =
      numerlib::server::path_from_os_string(request.file_path());
  const std::string shown = display_path(requested);
  const std::optional<ImageKind> kind = kind_by_name(requested);
  if (!kind)
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          fmt::format("{} is named neither as a TIFF nor as a JPEG file", shown));

  // Opened once: ImageMagick and the backup read this file, whatever its name names later.
  auto opened = open_image(requested);
  if (!opened) return platform::fail(std::move(opened.error()));
  // The file where it is: a link is resolved once, and nothing is made beside it.
  auto place = place_of(requested, *opened);
  if (!place) return platform::fail(std::move(place.error()));
  if (auto allowed = check_stamp_allowed(*place); !allowed)
    return platform::fail(std::move(allowed.error()));
  remove_left_copies();
  // What ImageMagick writes by name, it writes here, where nobody else can reach.
  auto work = MagickWorkspace::create();
  if (!work) return platform::fail(std::move(work.error()));
  // Sizes first, without decoding: what the engine cannot stamp is refused before any work.
  auto frames = stampable_frames(*opened, *kind, shown, *work);
  if (!frames) return platform::fail(std::move(frames.error()));
  auto mode = opened->mode();
  if (!mode)
    return platform::fail(std::move(mode.error()),
                          fmt::format("failed to read the mode of {}", shown));

  // The tools get absolute names, so that no name reads as an option or a format prefix.
  auto backup = backup_to_undo_dir(place->path(), *opened);
  if (!backup) return platform::fail(std::move(backup.error()));
  const std::filesystem::path result =
      work->path() / (*kind == ImageKind::Tiff ? "stamped.tif" : "stamped.jpg");
  StampJob job{request,
               fonts,
               *kind,
               shown,
               *work,
               *frames,
               backup->name,
               TiffJoiner(result),
               opened->size().value_or(0)};
  if (auto written = write_stamped_copy(job, result); !written)
    return platform::fail(std::move(written.error()));
  // In the working folder, which only this engine's user can reach.
  auto made = platform::File::open_read_only(result);
  if (!made)
    return platform::fail(std::move(made.error()),
                          fmt::format("ImageMagick wrote no stamped image of {}", shown));
  auto copy = StampedCopy::bring_in(*place, *mode, *made);
  if (!copy) return platform::fail(std::move(copy.error()));

  // From here on the stamp stands, and its copy names the backup.
  backup->file.release();
  return stamp_of(request, *place, std::move(*copy), frames->pages.size());
}

}  // namespace numerengine::magick
