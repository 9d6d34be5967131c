#pragma once
// A stamped TIFF file written frame by frame: ImageMagick 6 takes a compression and a
// photometric interpretation for the whole file it writes, writes JPEG-in-TIFF only when told
// to for every frame, and Group 3 only in 1-D coding. So the script writes each frame to a file
// of its own, in the job's private folder, and they are joined: as they are (TiffJoiner), or by
// tiffcp, which encodes a frame as its original was where ImageMagick cannot.
#include <filesystem>
#include <string>
#include <vector>

#include "magick/frame_batches.hpp"
#include "magick/identify.hpp"
#include "magick/magick_workspace.hpp"
#include "magick/tiff_join.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

// The quality that JPEG-in-TIFF frames are encoded at: ImageMagick's own for them (which
// identify reports for every such frame, since a TIFF does not record it).
inline constexpr int kJpegInTiffQuality = 92;

// What a directory (a frame) tells that identify does not.
struct TiffDirectory {
  std::uint64_t offset = 0;     // where the directory starts in the file
  unsigned group3_options = 0;  // see PageInfo::group3_options
  bool extra_samples = false;   // samples beyond the colour's: an alpha channel
  TileSize tiles{};             // see PageInfo::tiles
};

// The directories of the open TIFF image, in the order of their chain. Fails with Error
// UnknownFileFormat for a file that is no TIFF, and with Error Corrupt for a directory beyond the
// file's end or a chain that comes back to a directory.
platform::Result<std::vector<TiffDirectory>> read_tiff_directories(const platform::File& image);

// The name of frame `index`'s file in the folder.
std::string frame_file_name(std::size_t index);

// tiffcp's options that encode a frame as `page` was encoded: JPEG (in YCbCr or RGB, as it
// was) and Group 3 with its options; none for the others, which tiffcp keeps as they were
// written.
std::vector<std::string> join_options(const PageInfo& page);

// Joins the files of frames `range` in `folder`, in order, to the end of the joiner's output
// (which the first frame starts): each frame's bytes as they are where the joiner copies them,
// else with tiffcp, one run for each stretch of frames that take the same options. The frames'
// files go once joined.
platform::Result<void> join_tiff_frames(TiffJoiner& joiner, const std::filesystem::path& folder,
                                        const std::vector<PageInfo>& pages, FrameRange range);

}  // namespace numerengine::magick
