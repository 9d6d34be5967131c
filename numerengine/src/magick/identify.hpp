#pragma once
// The frames of a JPEG or TIFF file, as ImageMagick's identify describes them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_chain.hpp"
#include "magick/image_kind.hpp"
#include "magick/magick_workspace.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

// A TIFF frame's tiles; 0 x 0 for one in strips (and a JPEG file).
struct TileSize {
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  bool operator==(const TileSize&) const = default;
};

struct PageInfo {
  std::string compression;  // as identify names it; handed back when the frame is written
  float width;              // pixels
  float height;             // pixels
  float x_resolution;       // pixels per inch; a misstated one as for a letter page
  float y_resolution;       // pixels per inch; a misstated one as for a letter page
  float scale;              // pixels per point for text: y_resolution / 72
  std::uint8_t rotation;    // quarter turns clockwise that display needs, 0 to 3

  // The frame's kind, which its stamped copy keeps.
  std::string colour_space{};  // as identify names it: "Gray", "sRGB", "CMYK" ...
  bool has_alpha = false;
  bool progressive = false;   // a JPEG written in progressive scans
  std::string photometric{};  // a TIFF frame's, as identify names it ("YCBCR" ...); else empty
  unsigned depth = 0;         // bits per sample; 0 when identify did not say
  // A TIFF frame's Group 3 options (bit 0: 2-D coding, bit 2: EOL codes byte-aligned) and its
  // tiles, which identify does not print: read_tiff_directories reads them.
  unsigned group3_options = 0;
  TileSize tiles{};
};

// One line per frame: compression, width, height, x and y density, orientation, density
// units, then the frame's kind: colour space, alpha, interlace, depth and, last since only a
// TIFF has one, photometric interpretation. ImageMagick reports densities in the file's own units,
// and only a JPEG's orientation under EXIF:Orientation (a TIFF's is its own tag); its orientation
// and units properties cover every format.
inline constexpr std::string_view kIdentifyFormat =
    "%C %w %h %x %y %[orientation] %U %[colorspace] %A %[interlace] %z %[tiff:photometric]\\n";
// Keeps identify from warning, for each frame that is not a TIFF, that it has no photometric
// interpretation to print.
inline constexpr std::string_view kIdentifyQuiet = "-quiet";

// Opens the image (open_image) and identifies its frames (identify_frames) without decoding
// their pixels (for counting). A name that is neither a TIFF's nor a JPEG's is
// UnknownFileFormat.
platform::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& image);

// Checks that the open image holds what its kind says (check_content), runs the identify
// command on it with that kind's coder (run_magick, in `work`), without decoding pixels, and
// reads its output. `shown` names the image in errors. Fails with the content check's failure, the
// start failure of the program, its time running out, Error UnknownFileFormat with ImageMagick's
// first error line when it exits with another code than 0, or a failure of
// parse_identify_output.
platform::Result<std::vector<PageInfo>> identify_pages(const platform::File& image, ImageKind kind,
                                                       std::string_view shown,
                                                       const MagickWorkspace& work);

// The frames of identify's output, one per line (no lines, no frames). A line with fewer than
// five fields is Error Corrupt, a size or density that is no number a NumberParseError, and
// output that is not UTF-8 an InvalidData I/O error. Fields of the kind that a line lacks are
// left empty (no alpha, not progressive).
platform::Result<std::vector<PageInfo>> parse_identify_output(std::string_view output);

// A field that should have been a number.
struct NumberParseError {
  std::string field;
  std::string text() const;
  std::string debug() const;
};

}  // namespace numerengine::magick
