#include "magick/magick_run.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/log.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";

}  // namespace

std::chrono::milliseconds magick_time_limit() {
  const char* text = std::getenv(kMagickTimeLimitVariable);
  if (text != nullptr) {
    const std::string_view value = text;
    double seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc() && end == value.data() + value.size() && seconds > 0 && seconds < 1e9)
      return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
  }
  return kMagickTimeLimit;
}

platform::Result<platform::File> open_image(const std::filesystem::path& image) {
  auto file = platform::File::open_read_only(image);
  if (!file)
    return platform::fail(std::move(file.error()),
                          fmt::format("failed to open {}", quirepdf::cos::display_path(image)));
  return std::move(*file);
}

platform::Result<platform::CapturedRun> run_magick(platform::ChildCommand command,
                                                   const platform::File& image,
                                                   std::size_t output_limit) {
  // A descriptor of the child's own, read from the start whatever runs read before.
  auto passed = image.reopen_read_only();
  if (!passed)
    return platform::fail(std::move(passed.error()),
                          "failed to open the image again for ImageMagick");
  command.passed_fd = passed->fd();
  // ImageMagick may start programs of its own (delegates): they end with it.
  command.own_process_group = true;
  const std::chrono::milliseconds limit = magick_time_limit();
  LOG_DEBUG(kTarget, "Running {} {}", command.program, fmt::join(command.arguments, " "));
  auto run = platform::run_capturing_output(command, output_limit, limit);
  if (run) return std::move(*run);
  if (run.error().kind() == platform::IoErrorKind::TimedOut)
    return platform::fail(std::move(run.error()),
                          fmt::format("{} did not end within {} seconds and was stopped",
                                      command.program, static_cast<double>(limit.count()) / 1000));
  return platform::fail(std::move(run.error()), fmt::format("failed to run {}", command.program));
}

}  // namespace numerengine::magick
