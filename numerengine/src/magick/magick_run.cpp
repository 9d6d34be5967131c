#include "magick/magick_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";
constexpr const char* kErrorsName = "messages.txt";
// Far longer than one message of ImageMagick's.
constexpr std::size_t kErrorLineLimit = 1024;

// "convert-im6.q16: cache resources exhausted `fd:3' @ error/cache.c/OpenPixelCache/4095."
// reads "cache resources exhausted `fd:3'".
std::string first_error_line(int file) {
  std::string text(kErrorLineLimit, '\0');
  ssize_t got = 0;
  while ((got = ::pread(file, text.data(), text.size(), 0)) < 0 && errno == EINTR) {
  }
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::string_view line = text;
  line = line.substr(0, line.find('\n'));
  if (const std::size_t colon = line.find(": ");
      colon != std::string_view::npos && line.substr(0, colon).find(' ') == line.npos)
    line.remove_prefix(colon + 2);
  if (const std::size_t at = line.rfind(" @ "); at != std::string_view::npos)
    line = line.substr(0, at);
  return platform::utf8_lossy(line);
}

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kLargePagesTunable = "glibc.malloc.hugetlb";

}  // namespace

void use_large_pages(platform::ChildCommand& command) {
  const char* set = std::getenv(kTunables);
  const std::string_view users = set == nullptr ? std::string_view() : set;
  if (users.find(kLargePagesTunable) != std::string_view::npos) return;  // the user's choice
  const std::string before = users.empty() ? std::string() : std::string(users) + ":";
  command.environment.push_back({kTunables, fmt::format("{}{}=1", before, kLargePagesTunable)});
}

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

platform::Result<MagickRun> run_magick(platform::ChildCommand command, const platform::File& image,
                                       std::size_t output_limit, const MagickWorkspace& work) {
  auto policy = magick_policy_folder();
  if (!policy) return platform::fail(std::move(policy.error()));
  // A descriptor of the child's own, read from the start whatever runs read before.
  auto passed = image.reopen_read_only();
  if (!passed)
    return platform::fail(std::move(passed.error()),
                          "failed to open the image again for ImageMagick");
  // Its messages go to a file of the working folder, so that a failure can say what went wrong.
  platform::UniqueFd errors(
      ::openat(work.fd(), kErrorsName, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!errors.valid())
    return platform::fail(platform::IoError::last_os_error(),
                          "failed to create a file for ImageMagick's messages");
  command.passed_fd = passed->fd();
  command.error_fd = errors.get();
  // ImageMagick reads a policy from each configuration folder it knows, and the user's own
  // (under HOME and XDG_CONFIG_HOME, and the working folder in some builds) would loosen the
  // engine's: they all name the policy's folder, and the child starts in the job's folder.
  for (const char* folder : {"MAGICK_CONFIGURE_PATH", "HOME", "XDG_CONFIG_HOME"})
    command.environment.push_back({folder, policy->string()});
  command.folder_fd = work.fd();
  command.environment.push_back({"MAGICK_TEMPORARY_PATH", work.path().string()});
  use_large_pages(command);
  // ImageMagick may start programs of its own (delegates): they end with it; and it ends with
  // the engine.
  command.own_process_group = true;
  command.end_with_parent = true;
  const std::chrono::milliseconds limit = magick_time_limit();
  LOG_DEBUG(kTarget, "Running {} {}", command.program, fmt::join(command.arguments, " "));
  auto run = platform::run_capturing_output(command, output_limit, limit);
  if (!run) {
    if (run.error().kind() == platform::IoErrorKind::TimedOut)
      return platform::fail(
          std::move(run.error()),
          fmt::format("{} did not end within {} seconds and was stopped", command.program,
                      static_cast<double>(limit.count()) / 1000));
    return platform::fail(std::move(run.error()), fmt::format("failed to run {}", command.program));
  }
  return MagickRun{run->status, std::move(run->output), first_error_line(errors.get())};
}

platform::Result<MagickRun> run_magick(platform::ChildCommand command, const platform::File& image,
                                       std::size_t output_limit) {
  auto work = MagickWorkspace::create();
  if (!work) return platform::fail(std::move(work.error()));
  return run_magick(std::move(command), image, output_limit, *work);
}

}  // namespace numerengine::magick
