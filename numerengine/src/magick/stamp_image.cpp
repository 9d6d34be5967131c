// Stamping a JPEG or TIFF file: identify its frames, back it up, write and run the script.
#include "magick/stamp_image.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/fresh_file.hpp"
#include "magick/identify.hpp"
#include "magick/image_script.hpp"
#include "magick/magick_run.hpp"
#include "magick/run_script.hpp"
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

// The name that ImageMagick gives the first of the files it writes for a format of one frame:
// the stem followed by "-0", then the extension.
std::filesystem::path first_frame_file(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return path.parent_path() / (name + "-0");
  return path.parent_path() / (name.substr(0, dot) + "-0" + name.substr(dot));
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

// The copy as the script left it: written in place, or, when the tool wrote the frames to
// files of their own and left ours empty, the first of those.
platform::Result<OwnedFile> settle_copy(OwnedFile copy) {
  struct stat info {};
  if (::stat(copy.path().c_str(), &info) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to find the stamped copy {}", display_path(copy.path())));
  if (info.st_size != 0) return copy;
  return OwnedFile(first_frame_file(copy.path()));
}

}  // namespace

platform::Result<ImageStamp> stamp_image(const numerel::StampRequest& request,
                                         const FontMap& fonts) {
  const std::filesystem::path requested = numerlib::server::path_from_os_string(request.file_path());
  const std::string shown = display_path(requested);

  // Opened once: ImageMagick and the backup read this file, whatever its name names later.
  auto opened = open_image(requested);
  if (!opened) return platform::fail(std::move(opened.error()));
  auto pages = identify_pages(*opened, shown);
  if (!pages) return platform::fail(std::move(pages.error()));
  std::error_code error;
  // The tools get absolute names, so that no name reads as an option or a format prefix.
  const std::filesystem::path image = std::filesystem::absolute(requested, error);
  if (error)
    return platform::fail(platform::IoError::from_errno(error.value()),
                          fmt::format("failed to find the absolute path of {}", shown));
  if (pages->size() > 1 && holds_one_frame(image))
    return platform::fail(numerlib::server::Error::bad_request(fmt::format(
        "{} holds {} frames, and a JPEG file holds only one: stamping it would lose the others",
        shown, pages->size())));
  auto mode = opened->mode();
  if (!mode)
    return platform::fail(std::move(mode.error()), fmt::format("failed to read the mode of {}", shown));

  auto backup = backup_to_undo_dir(image, *opened);
  if (!backup) return platform::fail(std::move(backup.error()));

  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  auto copy = create_fresh_file([&] { return quirepdf::cos::sibling_temp_path(image, *rng); });
  if (!copy)
    return platform::fail(std::move(copy.error()),
                          fmt::format("failed to create a stamped copy beside {}", shown));
  const std::string text = image_script(request, kImageName, fonts.lookup(request.font()), *pages,
                                        backup->name, copy->owner.path());
  auto script = write_script(text);
  if (!script) return platform::fail(std::move(script.error()));
  if (auto ran = run_script(script->path(), *opened); !ran)
    return platform::fail(std::move(ran.error()));

  auto settled = settle_copy(std::move(copy->owner));
  if (!settled) return platform::fail(std::move(settled.error()));
  // The copy is to take the image's place, so it gets the image's permissions.
  if (::chmod(settled->path().c_str(), static_cast<mode_t>(*mode)) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to set the mode of {}", display_path(settled->path())));

  // From here on the stamp stands, and its copy names the backup.
  backup->file.release();
  ImageStamp stamp{{}, {image, std::move(*settled)}};
  stamp.response.set_page_count(static_cast<std::uint32_t>(pages->size()));
  stamp.response.set_page_stamped_count(static_cast<std::uint32_t>(
      std::min(pages->size(), static_cast<std::size_t>(request.stamp_specs_size()))));
  stamp.response.set_page_renamed_count(0);
  return stamp;
}

}  // namespace numerengine::magick
