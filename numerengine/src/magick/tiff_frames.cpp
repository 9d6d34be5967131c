/*
 * Reads the per-frame facts the stamper needs from a TIFF's directory chain and joins separately
 * written frame files back into one TIFF. read_tiff_directories follows the chain from the
 * header's first offset, refusing loops and out-of-file directories, and records each frame's fax
 * options, tile size and whether it has extra samples. join_tiff_frames goes through a range of
 * frames in order. A frame with no re-encoding options is offered to the TiffJoiner to copy as it
 * is. Other frames are re-encoded by tiffcp in runs of consecutive frames that share options,
 * appended to the output, after which the joiner follows the chain. Frame files are deleted once
 * joined.
 */
#include "magick/tiff_frames.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>
#include <system_error>
#include <string_view>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/magick_run.hpp"
#include "magick/tiff_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";
// tiffcp prints next to nothing.
constexpr std::size_t kOutputLimit = 64u << 20;
// JPEG strips must be a multiple of 16 rows (YCbCr is subsampled by 2).
constexpr const char* kJpegRowsPerStrip = "64";

// tiffcp reads "name,1,2" as frames 1 and 2 of the file name: the separator it is told to use
// instead is one that the folder's name does not hold.
std::optional<std::string> separator_option(const std::filesystem::path& folder) {
  // Separators are tried in this order. Example: a folder "/tmp/a,b" holds ',', so the option
  // becomes "-,=%". There is no option when all five characters occur.
  for (const char separator : {',', '%', '|', '#', '^'})
    if (folder.native().find(separator) == std::string::npos)
      return fmt::format("-,={}", separator);
  return std::nullopt;
}

platform::Result<void> run_tiffcp(std::vector<std::string> arguments) {
  platform::ChildCommand command{"tiffcp", std::move(arguments)};
  use_large_pages(command);
  // Like ImageMagick, it writes nothing for a request that nobody waits for any more.
  command.own_process_group = true;
  command.end_with_parent = true;
  LOG_DEBUG(kTarget, "Running tiffcp {}", fmt::join(command.arguments, " "));
  // Output is capped at kOutputLimit (64 MiB) and the run is limited by magick_time_limit. A
  // nonzero exit becomes a Corrupt error carrying the status text.
  auto run = platform::run_capturing_output(command, kOutputLimit, magick_time_limit());
  if (!run) return platform::fail(std::move(run.error()), "failed to run tiffcp");
  if (!run->status.success())
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          fmt::format("tiffcp ended with {}", run->status.text()));
  return {};
}

}  // namespace

// Six zero-padded digits, so 7 gives "frame-000007.tif". The same name is used when frames are
// written and when they are joined.
std::string frame_file_name(std::size_t index) { return fmt::format("frame-{:06}.tif", index); }

platform::Result<std::vector<TiffDirectory>> read_tiff_directories(const platform::File& image) {
  auto opened = TiffFile::open(image.fd());
  if (!opened) return platform::fail(std::move(opened.error()), "failed to read the image");
  if (!*opened)
    return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                          "the image has no TIFF header");
  const TiffFile& file = **opened;
  std::vector<TiffDirectory> directories;
  std::unordered_set<std::uint64_t> seen;
  // The walk ends at a next offset of 0. The seen set catches any offset that is reached again,
  // such as a directory whose next offset is its own.
  for (std::uint64_t at = file.first(); at != 0;) {
    if (!seen.insert(at).second)
      return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                            fmt::format("the image's directories run in a loop: directory {} "
                                        "names the one at {} again",
                                        directories.size(), at));
    auto read = file.directory(at);
    if (!read) return platform::fail(std::move(read.error()), "failed to read the image");
    if (!*read)
      return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                            fmt::format("the image's directory {} at {} lies beyond its end",
                                        directories.size() + 1, at));
    // The directory is recorded with its offset before its tags are read.
    TiffDirectory& directory = directories.emplace_back(TiffDirectory{at});
    // A tag of another type or count is ignored, as libtiff ignores it.
    auto number = [&](std::uint16_t tag) -> platform::Result<std::uint64_t> {
      const TiffEntry* entry = (*read)->find(tag);
      if (entry == nullptr) return 0;
      auto values = file.numbers(*entry, 1);
      if (!values) return platform::fail(std::move(values.error()), "failed to read the image");
      return *values && !(*values)->empty() ? (*values)->front() : 0;
    };
    auto group3 = number(kTagT4Options);
    auto width = number(kTagTileWidth);
    auto length = number(kTagTileLength);
    // The three reads all run before any error among them is returned.
    for (auto* read_number : {&group3, &width, &length})
      if (!*read_number) return platform::fail(std::move(read_number->error()));
    directory.group3_options = static_cast<unsigned>(*group3);
    // Tiles are recorded only when both sizes are nonzero and fit in 32 bits; otherwise tiles keep
    // their default value.
    if (*width != 0 && *length != 0 && *width <= UINT32_MAX && *length <= UINT32_MAX)
      directory.tiles = {static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*length)};
    const TiffEntry* extra = (*read)->find(kTagExtraSamples);
    // Any ExtraSamples entry with a count of one or more sets the flag.
    directory.extra_samples = extra != nullptr && extra->count > 0;
    at = (*read)->next;
  }
  return directories;
}

std::vector<std::string> join_options(const PageInfo& page) {
  std::vector<std::string> options;
  // JPEG becomes "-c jpeg:" plus the quality, with "r:" before it for RGB photometric. Fax becomes
  // g3, 2d when bit 0 of the options is set and ":fill" when bit 2 is set, so options 5 give
  // "g3:2d:fill". Every other compression gives no options, and such a frame is copied instead.
  // Example: a tiled 256x256 JPEG frame gets "-t -w 256 -l 256" in front.
  const bool tiled = page.tiles != TileSize{};
  if (page.compression == "JPEG")
    options = {"-c", fmt::format("jpeg:{}{}", page.photometric == "RGB" ? "r:" : "",
                                 kJpegInTiffQuality)};
  else if (page.compression == "Fax")
    options = {"-c", fmt::format("g3:{}{}", (page.group3_options & 1) != 0 ? "2d" : "1d",
                                 (page.group3_options & 4) != 0 ? ":fill" : "")};
  else
    return options;
  // A tiled frame keeps its tiles.
  if (tiled)
    options.insert(options.begin(), {"-t", "-w", std::to_string(page.tiles.width), "-l",
                                     std::to_string(page.tiles.length)});
  else if (page.compression == "JPEG")
    options.insert(options.begin(), {"-r", kJpegRowsPerStrip});
  return options;
}

platform::Result<void> join_tiff_frames(TiffJoiner& joiner, const std::filesystem::path& folder,
                                        const std::vector<PageInfo>& pages, FrameRange range) {
  const std::optional<std::string> separator = separator_option(folder);
  if (!separator)
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            "the temporary folder's name holds every character "
                                            "that tiffcp could separate frame numbers with"));
  const std::string shown = quirepdf::cos::display_path(joiner.output());
  // Deletes the frame files in [first, end), ignoring errors.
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
      // True means the joiner copied the frame. False falls through to tiffcp for this single
      // frame, because empty options stop the run after one frame.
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
    // After each tiffcp run the joiner follows the chain before any later append or run.
    if (auto followed = joiner.follow_chain(); !followed)
      return platform::fail(std::move(followed.error()));
    // Frame files are deleted only after a successful join; on failure they stay in the folder.
    remove_frames(first, next);
    first = next;
  }
  return {};
}

}  // namespace numerengine::magick
