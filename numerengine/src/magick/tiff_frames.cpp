#include "magick/tiff_frames.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/magick_run.hpp"
#include "platform/child_process.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";
// tiffinfo prints about 1 KiB a frame; tiffcp next to nothing.
constexpr std::size_t kOutputLimit = 64u << 20;
// JPEG strips must be a multiple of 16 rows (YCbCr is subsampled by 2).
constexpr const char* kJpegRowsPerStrip = "64";

// The value that tiffinfo prints in parentheses: "Group 3 Options: 2-d encoding+EOL padding
// (5 = 0x5)".
unsigned group3_value(std::string_view line) {
  const std::size_t open = line.rfind('(');
  unsigned value = 0;
  if (open != std::string_view::npos)
    std::from_chars(line.data() + open + 1, line.data() + line.size(), value);
  return value;
}

// tiffcp reads "name,1,2" as frames 1 and 2 of the file name: the separator it is told to use
// instead is one that the folder's name does not hold.
std::optional<std::string> separator_option(const std::filesystem::path& folder) {
  for (const char separator : {',', '%', '|', '#', '^'})
    if (folder.native().find(separator) == std::string::npos)
      return fmt::format("-,={}", separator);
  return std::nullopt;
}

// The folder, opened and locked (without waiting); nothing when it cannot be, or another
// engine holds it.
std::optional<platform::UniqueFd> locked_folder(const std::filesystem::path& folder) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return fd;
}

// The folders of engines that were killed while they stamped: no engine locks them.
void remove_left_frame_folders(const std::filesystem::path& frames) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(frames, error)) {
    // Held while it goes, so that no engine takes it for a new folder of its own.
    const std::optional<platform::UniqueFd> lock = locked_folder(entry.path());
    if (!lock) continue;
    LOG_DEBUG(kTarget, "Removing the frames that a stopped engine left in {}",
              quirepdf::cos::display_path(entry.path()));
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

platform::Result<void> run_tiffcp(std::vector<std::string> arguments) {
  platform::ChildCommand command{"tiffcp", std::move(arguments)};
  // Like ImageMagick, it writes nothing for a request that nobody waits for any more.
  command.own_process_group = true;
  command.end_with_parent = true;
  LOG_DEBUG(kTarget, "Running tiffcp {}", fmt::join(command.arguments, " "));
  auto run = platform::run_capturing_output(command, kOutputLimit, magick_time_limit());
  if (!run) return platform::fail(std::move(run.error()), "failed to run tiffcp");
  if (!run->status.success())
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          fmt::format("tiffcp ended with {}", run->status.text()));
  return {};
}

}  // namespace

platform::Result<FrameFolder> FrameFolder::create() {
  auto frames = server::find_frames_dir();
  if (!frames) return platform::fail(std::move(frames.error()));
  remove_left_frame_folders(*frames);
  // A folder that another engine's clean-up removed before it was locked is made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = (*frames / "XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr)
      return platform::fail(
          platform::IoError::last_os_error(),
          fmt::format("failed to create a folder in {}", quirepdf::cos::display_path(*frames)));
    std::optional<platform::UniqueFd> lock = locked_folder(name);
    struct stat info {};
    if (lock && ::fstat(lock->get(), &info) == 0 && info.st_nlink > 0)
      return FrameFolder(name, std::move(*lock));
  }
  return platform::fail(
      platform::IoError(platform::IoErrorKind::Other, "failed to lock a folder"),
      fmt::format("failed to create a folder in {}", quirepdf::cos::display_path(*frames)));
}

FrameFolder::~FrameFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string frame_file_name(std::size_t index) { return fmt::format("frame-{:06}.tif", index); }

platform::Result<void> read_group3_options(const platform::File& image,
                                           std::vector<PageInfo>& pages) {
  if (std::none_of(pages.begin(), pages.end(),
                   [](const PageInfo& page) { return page.compression == "Fax"; }))
    return {};
  auto run = run_magick({"tiffinfo", {"/dev/fd/3"}}, image, kOutputLimit);
  if (!run) return platform::fail(std::move(run.error()));
  if (!run->status.success())
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          fmt::format("tiffinfo ended with {}", run->status.text()));
  std::size_t frame = 0;
  bool started = false;
  std::string_view rest = run->output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.starts_with("TIFF Directory")) {
      if (started) ++frame;
      started = true;
    } else if (line.find("Group 3 Options:") != std::string_view::npos && frame < pages.size()) {
      pages[frame].group3_options = group3_value(line);
    }
  }
  return {};
}

std::vector<std::string> join_options(const PageInfo& page) {
  if (page.compression == "JPEG")
    return {"-r", kJpegRowsPerStrip, "-c",
            fmt::format("jpeg:{}{}", page.photometric == "RGB" ? "r:" : "", kJpegInTiffQuality)};
  if (page.compression == "Fax")
    return {"-c", fmt::format("g3:{}{}", (page.group3_options & 1) != 0 ? "2d" : "1d",
                              (page.group3_options & 4) != 0 ? ":fill" : "")};
  return {};
}

platform::Result<void> join_tiff_frames(const std::filesystem::path& folder,
                                        const std::vector<PageInfo>& pages,
                                        const std::filesystem::path& output) {
  const std::optional<std::string> separator = separator_option(folder);
  if (!separator)
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            "the temporary folder's name holds every character "
                                            "that tiffcp could separate frame numbers with"));
  for (std::size_t first = 0; first < pages.size();) {
    const std::vector<std::string> options = join_options(pages[first]);
    std::vector<std::string> arguments{*separator};
    if (first > 0) arguments.push_back("-a");  // after the frames already joined
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::size_t next = first;
    for (; next < pages.size() && join_options(pages[next]) == options; ++next)
      arguments.push_back((folder / frame_file_name(next)).string());
    arguments.push_back(output.string());
    if (auto joined = run_tiffcp(std::move(arguments)); !joined)
      return platform::fail(
          std::move(joined.error()),
          fmt::format("failed to join the frames into {}", quirepdf::cos::display_path(output)));
    first = next;
  }
  return {};
}

}  // namespace numerengine::magick
