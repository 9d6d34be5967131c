#include "magick/tiff_frames.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>
#include <string_view>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/magick_run.hpp"
#include "platform/child_process.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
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

// "TIFF Directory at offset 0x274 (628)" gives 628.
std::optional<std::uint64_t> directory_offset(std::string_view line) {
  const std::size_t open = line.rfind('(');
  std::uint64_t value = 0;
  if (open == std::string_view::npos) return std::nullopt;
  const auto [end, error] =
      std::from_chars(line.data() + open + 1, line.data() + line.size(), value);
  if (error != std::errc() || end == line.data() + line.size() || *end != ')') return std::nullopt;
  return value;
}

platform::Result<void> run_tiffcp(std::vector<std::string> arguments) {
  platform::ChildCommand command{"tiffcp", std::move(arguments)};
  use_large_pages(command);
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

std::string frame_file_name(std::size_t index) { return fmt::format("frame-{:06}.tif", index); }

platform::Result<std::vector<TiffDirectory>> read_tiff_directories(const platform::File& image,
                                                                   const MagickWorkspace& work) {
  auto run = run_magick({"tiffinfo", {"/dev/fd/3"}}, image, kOutputLimit, work);
  if (!run) return platform::fail(std::move(run.error()));
  if (!run->status.success())
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          fmt::format("tiffinfo ended with {}", run->status.text()));
  std::vector<TiffDirectory> directories;
  std::string_view rest = run->output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.starts_with("TIFF Directory")) {
      const std::optional<std::uint64_t> offset = directory_offset(line);
      if (!offset)
        return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                              fmt::format("tiffinfo printed \"{}\"", line));
      directories.push_back({*offset});
    } else if (directories.empty()) {
      continue;
    } else if (line.find("Group 3 Options:") != std::string_view::npos) {
      directories.back().group3_options = group3_value(line);
    } else if (line.find("Extra Samples:") != std::string_view::npos) {
      directories.back().extra_samples = true;
    }
  }
  return directories;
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

platform::Result<void> join_tiff_frames(TiffJoiner& joiner, const std::filesystem::path& folder,
                                        const std::vector<PageInfo>& pages, FrameRange range) {
  const std::optional<std::string> separator = separator_option(folder);
  if (!separator)
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            "the temporary folder's name holds every character "
                                            "that tiffcp could separate frame numbers with"));
  const std::string shown = quirepdf::cos::display_path(joiner.output());
  const auto remove_frames = [&](std::size_t first, std::size_t end) {
    for (std::size_t frame = first; frame < end; ++frame) {
      std::error_code ignored;
      std::filesystem::remove(folder / frame_file_name(frame), ignored);
    }
  };
  for (std::size_t first = range.first; first < range.end;) {
    // Written by ImageMagick as it is kept: its bytes are copied.
    const std::vector<std::string> options = join_options(pages[first]);
    if (options.empty()) {
      auto frame = platform::File::open_read_only(folder / frame_file_name(first));
      if (!frame)
        return platform::fail(std::move(frame.error()),
                              fmt::format("failed to join the frames into {}", shown));
      auto appended = joiner.append(*frame);
      if (!appended) return platform::fail(std::move(appended.error()));
      if (*appended) {
        remove_frames(first, first + 1);
        ++first;
        continue;
      }
    }
    // Encoded anew by tiffcp: a stretch of frames that take the same options (or one frame that
    // the joiner does not copy).
    std::vector<std::string> arguments{*separator};
    if (joiner.started()) arguments.push_back("-a");  // after the frames already joined
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::size_t next = first;
    do {
      arguments.push_back((folder / frame_file_name(next)).string());
      ++next;
    } while (!options.empty() && next < range.end && join_options(pages[next]) == options);
    arguments.push_back(joiner.output().string());
    if (auto joined = run_tiffcp(std::move(arguments)); !joined)
      return platform::fail(std::move(joined.error()),
                            fmt::format("failed to join the frames into {}", shown));
    if (auto followed = joiner.follow_chain(); !followed)
      return platform::fail(std::move(followed.error()));
    remove_frames(first, next);
    first = next;
  }
  return {};
}

}  // namespace numerengine::magick
