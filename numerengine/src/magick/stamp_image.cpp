// Stamping a JPEG or TIFF file: identify its frames, back it up, write and run the script.
#include "magick/stamp_image.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/fresh_file.hpp"
#include "magick/copy_note.hpp"
#include "magick/identify.hpp"
#include "magick/image_place.hpp"
#include "magick/image_script.hpp"
#include "magick/magick_run.hpp"
#include "magick/run_script.hpp"
#include "magick/stamped_copy.hpp"
#include "magick/tiff_frames.hpp"
#include "magick/undo_backup.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

using quirepdf::cos::display_path;

// A JPEG file holds one frame: ImageMagick would write the others to files of their own.
bool holds_one_frame(const std::filesystem::path& image) {
  const std::string extension = quirepdf::cos::lowercase_extension(image);
  return extension == "jpg" || extension == "jpe" || extension == "jpeg";
}

bool is_tiff(const std::filesystem::path& image) {
  const std::string extension = quirepdf::cos::lowercase_extension(image);
  return extension == "tif" || extension == "tiff";
}

platform::Result<OwnedFile> write_script(const std::string& text) {
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  const std::filesystem::path folder = temporary_folder();
  auto script = create_fresh_file([&] {
    return folder / ("numerel-stamp-" + quirepdf::cos::random_string(*rng, 10) + ".txt");
  });
  if (!script)
    return platform::fail(std::move(script.error()),
                          fmt::format("failed to create a script in {}", display_path(folder)));
  if (auto written = script->file.write_all(text); !written)
    return platform::fail(std::move(written.error()),
                          fmt::format("failed to write {}", display_path(script->owner.path())));
  return std::move(script->owner);
}

// Runs the script, which writes the stamped copy `copy` itself or, for a TIFF file, the frames
// that are joined into it then.
platform::Result<void> write_stamped_copy(const numerel::StampRequest& request,
                                          const FontMap& fonts, const platform::File& opened,
                                          std::vector<PageInfo>& pages, const std::string& backup,
                                          const std::filesystem::path& copy, bool tiff) {
  std::optional<FrameFolder> frames;
  if (tiff) {
    if (auto read = read_group3_options(opened, pages); !read)
      return platform::fail(std::move(read.error()));
    auto folder = FrameFolder::create();
    if (!folder) return platform::fail(std::move(folder.error()));
    frames.emplace(std::move(*folder));
  }
  const std::string text = image_script(request, kImageName, fonts.lookup(request.font()), pages,
                                        backup, frames ? frames->path() : copy,
                                        frames ? Writing::FrameByFrame : Writing::WholeFile);
  auto script = write_script(text);
  if (!script) return platform::fail(std::move(script.error()));
  if (auto ran = run_script(std::move(*script), opened); !ran)
    return platform::fail(std::move(ran.error()));
  if (frames) return join_tiff_frames(frames->path(), pages, copy);
  return {};
}

}  // namespace

platform::Result<ImageStamp> stamp_image(const numerel::StampRequest& request,
                                         const FontMap& fonts) {
  const std::filesystem::path requested =
      numerlib::server::path_from_os_string(request.file_path());
  const std::string shown = display_path(requested);

  // Opened once: ImageMagick and the backup read this file, whatever its name names later.
  auto opened = open_image(requested);
  if (!opened) return platform::fail(std::move(opened.error()));
  // The file where it is: a link is resolved once, and nothing is made beside it.
  auto place = place_of(requested, *opened);
  if (!place) return platform::fail(std::move(place.error()));
  remove_left_copies(place->file);
  auto pages = identify_pages(*opened, shown);
  if (!pages) return platform::fail(std::move(pages.error()));
  // The tools get absolute names, so that no name reads as an option or a format prefix.
  const std::filesystem::path image = place->path();
  if (pages->size() > 1 && holds_one_frame(image))
    return platform::fail(numerlib::server::Error::bad_request(fmt::format(
        "{} holds {} frames, and a JPEG file holds only one: stamping it would lose the others",
        shown, pages->size())));
  auto mode = opened->mode();
  if (!mode)
    return platform::fail(std::move(mode.error()),
                          fmt::format("failed to read the mode of {}", shown));

  auto backup = backup_to_undo_dir(image, *opened);
  if (!backup) return platform::fail(std::move(backup.error()));

  auto copy = StampedCopy::create(*place, *mode);
  if (!copy) return platform::fail(std::move(copy.error()));
  if (auto written = write_stamped_copy(request, fonts, *opened, *pages, backup->name, copy->path(),
                                        is_tiff(image));
      !written)
    return platform::fail(std::move(written.error()));
  if (auto settled = copy->settle(); !settled) return platform::fail(std::move(settled.error()));

  // From here on the stamp stands, and its copy names the backup.
  backup->file.release();
  ImageStamp stamp{{}, {place->requested, std::move(*copy)}};
  stamp.response.set_page_count(static_cast<std::uint32_t>(pages->size()));
  stamp.response.set_page_stamped_count(static_cast<std::uint32_t>(
      std::min(pages->size(), static_cast<std::size_t>(request.stamp_specs_size()))));
  stamp.response.set_page_renamed_count(0);
  return stamp;
}

}  // namespace numerengine::magick
