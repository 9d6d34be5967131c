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
#include "magick/image_place.hpp"
#include "magick/image_script.hpp"
#include "magick/magick_run.hpp"
#include "magick/run_script.hpp"
#include "magick/stamp_allowed.hpp"
#include "magick/stamped_copy.hpp"
#include "magick/tiff_frames.hpp"
#include "magick/undo_backup.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

using quirepdf::cos::display_path;

// Far more than a 600 ppi scan of a tabloid page (6600 x 10200, 67 million pixels) holds; a
// small file that claims more would take ImageMagick minutes and gigabytes before it failed.
constexpr double kFramePixelLimit = 100e6;

constexpr const char* kScriptName = "script.txt";

platform::Result<void> check_frame_sizes(const std::vector<PageInfo>& pages,
                                         std::string_view shown) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const double pixels = static_cast<double>(pages[i].width) * pages[i].height;
    if (!(pixels <= kFramePixelLimit))
      return platform::fail(numerlib::server::Error::bad_request(fmt::format(
          "{}: page {} claims {} x {} pixels, more than the {} million pixels a page may have "
          "(a 600 ppi scan of a tabloid page has 67 million); it is not stamped",
          shown, i + 1, pages[i].width, pages[i].height, kFramePixelLimit / 1e6)));
  }
  return {};
}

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

// Runs the script, which writes the stamped copy `result` itself or, for a TIFF file, the
// frames that are joined into it then. Both live in folders of this engine's own.
platform::Result<void> write_stamped_copy(const numerel::StampRequest& request,
                                          const FontMap& fonts, const platform::File& opened,
                                          std::vector<PageInfo>& pages, const std::string& backup,
                                          ImageKind kind, std::string_view shown,
                                          const MagickWorkspace& work,
                                          const std::filesystem::path& result) {
  std::optional<FrameFolder> frames;
  if (kind == ImageKind::Tiff) {
    if (auto read = read_group3_options(opened, pages); !read)
      return platform::fail(std::move(read.error()));
    auto folder = FrameFolder::create();
    if (!folder) return platform::fail(std::move(folder.error()));
    frames.emplace(std::move(*folder));
  }
  // Read and written with the coder that the name promises, whatever the bytes look like.
  const std::string coder(coder_prefix(kind));
  const std::string text =
      image_script(request, coder + kImageName, fonts.lookup(request.font()), pages, backup,
                   frames ? frames->path() : std::filesystem::path(coder + result.string()),
                   frames ? Writing::FrameByFrame : Writing::WholeFile);
  auto script = write_script(work, text);
  if (!script) return platform::fail(std::move(script.error()));
  if (auto ran = run_script(std::move(*script), opened, shown, work); !ran)
    return platform::fail(std::move(ran.error()));
  if (frames) return join_tiff_frames(frames->path(), pages, result);
  return {};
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
  // The sizes first, without decoding: a small file that claims a huge page is refused before
  // ImageMagick spends minutes and gigabytes on its pixels.
  auto sizes = identify_pages(*opened, *kind, shown, *work, Reading::Ping);
  if (!sizes) return platform::fail(std::move(sizes.error()));
  if (auto sized = check_frame_sizes(*sizes, shown); !sized)
    return platform::fail(std::move(sized.error()));
  auto pages = identify_pages(*opened, *kind, shown, *work, Reading::Pixels);
  if (!pages) return platform::fail(std::move(pages.error()));
  // The tools get absolute names, so that no name reads as an option or a format prefix.
  const std::filesystem::path image = place->path();
  if (pages->size() > 1 && *kind == ImageKind::Jpeg)
    return platform::fail(numerlib::server::Error::bad_request(fmt::format(
        "{} holds {} frames, and a JPEG file holds only one: stamping it would lose the others",
        shown, pages->size())));
  auto mode = opened->mode();
  if (!mode)
    return platform::fail(std::move(mode.error()),
                          fmt::format("failed to read the mode of {}", shown));

  auto backup = backup_to_undo_dir(image, *opened);
  if (!backup) return platform::fail(std::move(backup.error()));

  const std::filesystem::path result =
      work->path() / (*kind == ImageKind::Tiff ? "stamped.tif" : "stamped.jpg");
  if (auto written = write_stamped_copy(request, fonts, *opened, *pages, backup->name, *kind, shown,
                                        *work, result);
      !written)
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
  ImageStamp stamp{{}, {place->requested, std::move(*copy)}};
  stamp.response.set_page_count(static_cast<std::uint32_t>(pages->size()));
  stamp.response.set_page_stamped_count(static_cast<std::uint32_t>(
      std::min(pages->size(), static_cast<std::size_t>(request.stamp_specs_size()))));
  stamp.response.set_page_renamed_count(0);
  return stamp;
}

}  // namespace numerengine::magick
