#pragma once
// The ImageMagick script that stamps an image: it reads the image, draws spec i on a clone of
// frame i (auto-oriented, on a canvas enlarged for the dodge) in a black that shows in the
// frame's colour space, keeps the frame's kind (no alpha added; palette, YCbCr and progressive
// scans kept; its compression), sets the backup's name as the first frame's comment, puts each
// stamped clone in its frame's place and writes the result.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "magick/frame_batches.hpp"
#include "magick/identify.hpp"
#include "server/numerel.pb.h"

namespace numerengine::magick {

// The prefix of the image comment that names the backup of a stamped image.
inline constexpr std::string_view kUndoCommentPrefix = "NumerelUndo:";

// How a quoted value is written, by what ImageMagick does with it.
enum class Quoting {
  // Read as it is: the image's path, the font.
  Plain,
  // A file that ImageMagick writes, which expands "%d" and its kin in the name: "%" doubled.
  OutputPath,
  // A text that ImageMagick interprets (the comment, the stamp): "%" doubled, and an "@" that
  // opens the text (after blanks) written as "\@", since ImageMagick would otherwise read the
  // file that the rest of the text names and draw its contents.
  Text,
};

// Writes `text` in double quotes: a line feed as \n, a carriage return as \r, a double quote as
// \", a backslash as \\, and the escapes of `quoting`.
void write_quoted(std::string& out, std::string_view text, Quoting quoting);
// The same for a path, as its bytes (which need not be UTF-8).
void write_quoted_str(std::string& out, const std::filesystem::path& path, Quoting quoting);

// The dodge: " -gravity south|north -extent WxH ", the frame's canvas enlarged by a band for
// the stamp's lines (at the top for the top locations, else at the bottom) and widened in
// proportion.
void write_extent_geometry(std::string& out, std::string_view font_name,
                           const numerel::StampSpec& spec, const PageInfo& page);

// ImageMagick's gravity for a stamp location; "south" for values outside the enumeration.
std::string_view gravity_of(int location);

// How the script writes what it stamped.
enum class Writing {
  // The whole list to one file, `output`: a JPEG file, which has one frame.
  WholeFile,
  // Each frame to a file of its own (frame_file_name) in the folder `output`, in its own
  // compression and photometric interpretation where ImageMagick can write them, for
  // join_tiff_frames to join: a TIFF file.
  FrameByFrame,
};

// The whole script, for the frames of `batch` (all when none is given), which `image` names as
// frames 0, 1 ... (the batch's own frames, read from a TiffView); the batch's first frame is
// pages[batch.first]. Specs beyond the frames are left out; frames beyond the specs are written
// as they are, in their own kind.
std::string image_script(const numerel::StampRequest& request, const std::filesystem::path& image,
                         const std::filesystem::path& font, const std::vector<PageInfo>& pages,
                         std::string_view backup_name, const std::filesystem::path& output,
                         Writing writing = Writing::WholeFile,
                         std::optional<FrameRange> batch = std::nullopt);

}  // namespace numerengine::magick
