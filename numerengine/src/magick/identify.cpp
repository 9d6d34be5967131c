// Running the identify command on one image.
#include "magick/identify.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/magick_command.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";

// Far beyond any real image's frame list (about 50 bytes a frame).
constexpr std::size_t kOutputLimit = 64u << 20;

}  // namespace

platform::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& image) {
  const std::string shown = quirepdf::cos::display_path(image);
  // Checked here because the tool would wait forever on a FIFO, and report a missing file
  // only as a file it does not know.
  if (auto readable = platform::File::open_read_only(image); !readable)
    return platform::fail(std::move(readable.error()), fmt::format("failed to open {}", shown));
  std::error_code error;
  // Absolute, so that no name can read as an option or as a format prefix ("tif:x").
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  if (error)
    return platform::fail(platform::IoError::from_errno(error.value()),
                          fmt::format("failed to find the absolute path of {}", shown));

  platform::ChildCommand command = identify_command();
  command.arguments.insert(command.arguments.end(),
                           {"-format", std::string(kIdentifyFormat), absolute.string()});
  LOG_DEBUG(kTarget, "Running {} {}", command.program, fmt::join(command.arguments, " "));
  auto run = platform::run_capturing_output(command, kOutputLimit);
  if (!run)
    return platform::fail(std::move(run.error()), fmt::format("failed to run {}", command.program));
  if (!run->status.success())
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          fmt::format("{} ended with {} for {}", command.program,
                                      run->status.text(), shown));
  auto pages = parse_identify_output(run->output);
  if (!pages)
    return platform::fail(std::move(pages.error()),
                          fmt::format("failed to read what {} printed for {}", command.program, shown));
  return pages;
}

}  // namespace numerengine::magick
