// Running the identify command on one image.
#include "magick/identify.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/image_frames.hpp"
#include "magick/image_kind.hpp"
#include "magick/magick_command.hpp"
#include "magick/magick_run.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

// Far beyond any real image's frame list (about 50 bytes a frame).
constexpr std::size_t kOutputLimit = 64u << 20;

}  // namespace

// Lists the frames of a JPEG or TIFF image by running ImageMagick's identify with -ping, so sizes
// and densities are read but no pixels are decoded. The path form picks the kind from the name,
// opens the image, makes a workspace and passes them to identify_frames. identify_frames calls
// back into the open-file form, once for a JPEG and once per range of frames for a TIFF. Each
// failure is passed back with a message that names the image as `shown`.
platform::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& image) {
  const std::string shown = quirepdf::cos::display_path(image);
  const std::optional<ImageKind> kind = kind_by_name(image);
  if (!kind)
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          fmt::format("{} is named neither as a TIFF nor as a JPEG file", shown));
  auto file = open_image(image);
  if (!file) return platform::fail(std::move(file.error()));
  auto work = MagickWorkspace::create();
  if (!work) return platform::fail(std::move(work.error()));
  // Counting needs the frames' sizes, not their pixels: a long scan is not decoded for it.
  auto frames = identify_frames(*file, *kind, shown, *work);
  if (!frames) return platform::fail(std::move(frames.error()));
  return std::move(frames->pages);
}

// The content check runs before every identify run, so no file whose first bytes disagree with its
// kind reaches ImageMagick.
platform::Result<std::vector<PageInfo>> identify_pages(const platform::File& image, ImageKind kind,
                                                       std::string_view shown,
                                                       const MagickWorkspace& work) {
  if (auto checked = check_content(image, kind, shown); !checked)
    return platform::fail(std::move(checked.error()));
  platform::ChildCommand command = identify_command();
  // The coder prefix before the image name makes ImageMagick use that kind's reader whatever the
  // file holds.
  command.arguments.insert(
      command.arguments.end(),
      {"-ping", "-format", std::string(kIdentifyFormat), std::string(kIdentifyQuiet),
       std::string(coder_prefix(kind)) + kImageName});
  // Copied before the command is moved into run_magick, so that errors can still name the program.
  const std::string program = command.program;
  auto run = run_magick(std::move(command), image, kOutputLimit, work);
  if (!run) return platform::fail(std::move(run.error()));
  if (!run->status.success())
    return platform::fail(
        numerlib::server::Error::from_code(numerel::UnknownFileFormat),
        fmt::format("ImageMagick could not read {} ({} ended with {}): {}", shown, program,
                    run->status.text(),
                    run->first_error.empty() ? "it said nothing more" : run->first_error));
  auto pages = parse_identify_output(run->output);
  if (!pages)
    return platform::fail(std::move(pages.error()),
                          fmt::format("failed to read what {} printed for {}", program, shown));
  return pages;
}

}  // namespace numerengine::magick
