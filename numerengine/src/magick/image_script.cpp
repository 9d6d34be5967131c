#include "magick/image_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "magick/tiff_frames.hpp"
#include "platform/saturate.hpp"

namespace numerengine::magick {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where an "@" would make ImageMagick read a file: the first character after leading blanks.
std::size_t file_marker_position(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
  if (first == text.end() || *first != '@') return std::string_view::npos;
  return static_cast<std::size_t>(first - text.begin());
}

// Pixels as ImageMagick takes them: whole, fraction dropped, negative or NaN as 0.
std::uint32_t whole_pixels(float value) {
  return platform::saturating_cast<std::uint32_t>(static_cast<double>(value));
}

// The shortest decimal that reads back as the same float, never with an exponent.
std::string shortest_decimal(float value) {
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return fmt::format("{}", value);
  return std::string(text.data(), end);
}

// Lines of the stamp text: one, and one more per carriage return or per line feed that does
// not follow a carriage return.
unsigned line_count(std::string_view text) {
  unsigned lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++lines;
  return lines;
}

bool band_on_top(int location) {
  return location == numerel::TopLeft || location == numerel::TopCenter ||
         location == numerel::TopRight;
}

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Auto-orientation turns a frame with an odd number of quarter turns on its side.
bool turned(const PageInfo& page) { return page.rotation % 2 != 0; }

// The frame's size once auto-oriented and enlarged by the dodge's band.
FrameSize dodged_size(std::string_view font_name, const numerel::StampSpec& spec,
                      const PageInfo& page) {
  const float w = turned(page) ? page.height : page.width;
  const float h = turned(page) ? page.width : page.height;
  const float xr = turned(page) ? page.y_resolution : page.x_resolution;
  const float yr = turned(page) ? page.x_resolution : page.y_resolution;

  const float size = spec.font_size_in_points();
  const float line_height =
      font_name.find("Courier") != std::string_view::npos ? size * 1.2f : size + 1.0f;
  float band = spec.distance_in_points();
  for (unsigned line = line_count(spec.text()); line > 0; --line) band += line_height;

  const float t = yr * (band / 72.0f);
  const float width = w + t * ((xr / yr) * (w / h));
  const float height = h + t;
  return {whole_pixels(width), whole_pixels(height)};
}

// The frame's size as the stamp is drawn on it.
FrameSize stamped_size(std::string_view font_name, const numerel::StampSpec& spec,
                       const PageInfo& page) {
  if (spec.dodge()) return dodged_size(font_name, spec, page);
  return {whole_pixels(turned(page) ? page.height : page.width),
          whole_pixels(turned(page) ? page.width : page.height)};
}

bool is_cmyk(const PageInfo& page) { return page.colour_space == "CMYK"; }
bool is_palette(const PageInfo& page) { return page.photometric == "palette"; }
// A JPEG file in colour, which ImageMagick 6 would write as grey when its pixels all are.
bool is_colour_jpeg(const PageInfo& page) {
  return page.photometric.empty() && page.colour_space == "sRGB";
}

// ImageMagick 6 takes "-compress" as a setting for the whole file, whichever frame names it,
// and writes a frame without that setting in the compression it was read with, but for JPEG,
// which it writes uncompressed. So the compression is named only when the frames share it:
// frames that differ keep their own (a JPEG one uncompressed) instead of all taking the last
// stamped frame's, which turns colour pages into Group 4 bilevel ones.
using Compression = std::optional<std::string_view>;

Compression shared_compression(const std::vector<PageInfo>& pages) {
  for (const PageInfo& page : pages)
    if (page.compression != pages.front().compression) return std::nullopt;
  return pages.empty() ? Compression() : Compression(pages.front().compression);
}

// How the frame is encoded: a TIFF frame in YCbCr stays so when it is written as JPEG (the
// compression that keeps YCbCr), a progressive JPEG stays progressive. ImageMagick 6 writes
// YCbCr samples rounded down, which tints the whole page: half a level (and a little) added
// first makes that a rounding to the nearest.
void write_encoding(std::string& out, const PageInfo& page, Compression compression) {
  if (is_colour_jpeg(page)) out += " -type TrueColor";
  if (page.photometric == "YCBCR" && compression == "JPEG")
    out += " -colorspace YCbCr -evaluate add 0.2%";
  if (page.progressive) out += " -interlace JPEG";
  if (compression) out += fmt::format(" -compress {}", *compression);
}

// ImageMagick 6 draws on a CMYK frame as if it were RGB: the fill's red, green and blue land
// in C, M and Y, and K is left alone, so black draws no ink at all. Drawn on the negated frame
// and negated back, black becomes full C, M and Y over the frame's own K: the stamp is dark.
// A palette frame gets a stamp without smoothed edges, which adds one colour at most, so that
// its palette keeps its size and its colours.
void write_before_drawing(std::string& out, const PageInfo& page) {
  if (is_cmyk(page)) out += " -negate";
  if (is_palette(page)) out += " +antialias";
}

// ImageMagick 6 draws text on a grey frame only after copying all of its pixels into a cache of
// another layout, which costs as much as reading the frame. A grey frame gets its stamp drawn on
// a transparent band as wide as the frame instead, laid over the frame's edge: the same pixels,
// since the stamp lies as far from the same edge.
bool draws_on_band(const PageInfo& page) {
  return page.colour_space == "Gray" && !is_palette(page) && !is_cmyk(page);
}

// ImageMagick 6 reads a grey JPEG file as a palette image: its pixel cache, opened plain first,
// is opened again with the palette's indexes while the first is still held, so a large page's
// lands on disk, where every later cache of the image follows it (drawing converts the pixels
// back, a second copy on disk, past the disk limit). Its pixels are copied once into a new
// cache, which memory holds as it would an RGB page's, and the palette image goes.
bool reads_as_palette_copy(const PageInfo& page) {
  return page.photometric.empty() && page.colour_space == "Gray";
}

void write_plain_copy(std::string& out) { out += "( -clone 0 -evaluate add 0 ) -delete 0\n"; }

// The band's height: the stamp's distance from the edge and twice the point size for each of its
// lines and one more, which holds any font's lines; no more than the frame's.
std::uint32_t band_height(FrameSize size, std::uint32_t offset, float point_size,
                          std::string_view text) {
  const double lines = line_count(text) + 1.0;
  const double band = std::ceil(offset + lines * 2.0 * static_cast<double>(point_size));
  return std::clamp(platform::saturating_cast<std::uint32_t>(band), std::uint32_t{1},
                    std::max(size.height, std::uint32_t{1}));
}

// The drawing's side effects undone, and what it would change about the frame's kind put back:
// drawing text adds an alpha channel and leaves a palette frame without its palette (made
// again without dithering, which would move pixels of the page elsewhere; "-type" is a setting
// for the whole file too, so it is dropped once this frame is a palette one).
void write_after_drawing(std::string& out, const PageInfo& page) {
  if (is_cmyk(page)) out += " -negate";
  if (is_palette(page)) out += " -antialias";
  if (!page.has_alpha) out += " -alpha off";
  if (is_palette(page)) out += " +dither -type Palette +type";
}

// A frame of a TIFF file written to its own file, with what makes it its original's kind again.
// Each frame states the settings it needs; the parentheses end them (the script respects them).
// JPEG is left to tiffcp, which encodes it once: the frame is written uncompressed. A colour
// frame stays in colour even where it looks grey (ImageMagick 6 would write it as one grey
// channel), the others take the kind their pixels have, as read: naming it would make
// ImageMagick examine every pixel again. ImageMagick 6 writes a grey frame of 8 or 16 bits that
// it is told to write as min-is-white with its samples as they are, not inverted: the frame is
// negated first (bilevel and 4-bit ones it inverts itself).
void write_frame_file(std::string& out, std::size_t local, std::size_t index, const PageInfo& page,
                      const std::filesystem::path& folder, bool alone) {
  const bool jpeg = page.compression == "JPEG";
  const bool min_is_white = page.photometric == "min-is-white";
  if (!alone) out += fmt::format("( -clone {} ", local);
  out += fmt::format("-compress {}", jpeg ? "None" : page.compression);
  const bool colour = page.photometric == "RGB" || page.photometric == "YCBCR";
  if (colour) out += page.has_alpha ? " -type TrueColorMatte" : " -type TrueColor";
  if (min_is_white && page.depth >= 8) out += " -negate";
  out += fmt::format(" -define quantum:polarity={}", min_is_white ? "min-is-white" : "min-is-black");
  // ImageMagick writes strips unless told the tiles' size.
  if (page.tiles != TileSize{})
    out += fmt::format(" -define tiff:tile-geometry={}x{}", page.tiles.width, page.tiles.length);
  out += " -write ";
  // Written with the TIFF coder, whatever ImageMagick would make of the name.
  write_quoted(out, "tiff:" + (folder / frame_file_name(index)).native(), Quoting::OutputPath);
  out += alone ? "\n" : " +delete )\n";
}

// A frame that ImageMagick 6 writes without drawing on it keeps its kind, but for a JPEG-in-TIFF
// frame (written uncompressed and in RGB) and a progressive JPEG (written in one scan).
void write_unstamped_frame(std::string& out, std::size_t index, const PageInfo& page,
                           Compression compression) {
  const bool jpeg_in_tiff = !page.photometric.empty() && compression == "JPEG";
  if (!jpeg_in_tiff && !page.progressive && !is_colour_jpeg(page)) return;
  out += fmt::format("( -clone {}", index);
  write_encoding(out, page, compression);
  out += fmt::format(" )\n -swap {},-1 +delete\n", index);
}

// The stamp on frame `index` (the batch's frame `local`), drawn on a copy that takes the
// frame's place, or on the frame itself when it is the batch's only one; its encoding too when
// `compression` is given (a whole file).
void write_frame(std::string& out, std::size_t local, std::size_t index,
                 const numerel::StampRequest& request, const numerel::StampSpec& spec,
                 const PageInfo& page, std::string_view backup_name,
                 std::optional<Compression> compression, bool alone) {
  out += alone ? std::string("-auto-orient ") : fmt::format("( -clone {} -auto-orient ", local);
  if (index == 0) {
    out += " -set comment ";
    write_quoted(out, std::string(kUndoCommentPrefix) + std::string(backup_name), Quoting::Text);
  }
  if (spec.dodge()) write_extent_geometry(out, request.font(), spec, page);
  write_before_drawing(out, page);
  const std::uint32_t offset = whole_pixels(spec.distance_in_points() / 72.0f * page.y_resolution);
  const float point_size = spec.font_size_in_points() * page.scale;
  std::string drawing =
      fmt::format(" -pointsize {} -gravity {} -annotate +{}+{} ", shortest_decimal(point_size),
                  gravity_of(spec.location()), offset, offset);
  write_quoted(drawing, spec.text(), Quoting::Text);
  if (draws_on_band(page)) {
    const FrameSize size = stamped_size(request.font(), spec, page);
    out += fmt::format(" ( -size {}x{} xc:none{} ) -gravity {} -composite", size.width,
                       band_height(size, offset, point_size, spec.text()), drawing,
                       gravity_of(spec.location()));
  } else {
    out += drawing;
  }
  write_after_drawing(out, page);
  if (compression) write_encoding(out, page, *compression);
  out += alone ? std::string("\n") : fmt::format(" )\n -swap {},-1 +delete\n", local);
}

}  // namespace

void write_quoted(std::string& out, std::string_view text, Quoting quoting) {
  const bool interpreted = quoting != Quoting::Plain;
  const std::size_t file_marker =
      quoting == Quoting::Text ? file_marker_position(text) : std::string_view::npos;
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '%': out += interpreted ? "%%" : "%"; break;
      default:
        if (i == file_marker) out += '\\';
        out += c;
    }
  }
  out += '"';
}

void write_quoted_str(std::string& out, const std::filesystem::path& path, Quoting quoting) {
  // The exact bytes: a name that is not UTF-8 shown as text would name another file.
  write_quoted(out, path.native(), quoting);
}

void write_extent_geometry(std::string& out, std::string_view font_name,
                           const numerel::StampSpec& spec, const PageInfo& page) {
  const FrameSize size = dodged_size(font_name, spec, page);
  out += fmt::format(" -gravity {} -extent {}x{} ",
                     band_on_top(spec.location()) ? "south" : "north", size.width, size.height);
}

std::string_view gravity_of(int location) {
  switch (location) {
    case numerel::TopLeft: return "northwest";
    case numerel::TopCenter: return "north";
    case numerel::TopRight: return "northeast";
    case numerel::BottomLeft: return "southwest";
    case numerel::BottomRight: return "southeast";
    default: return "south";
  }
}

std::string image_script(const numerel::StampRequest& request, const std::filesystem::path& image,
                         const std::filesystem::path& font, const std::vector<PageInfo>& pages,
                         std::string_view backup_name, const std::filesystem::path& output,
                         Writing writing, std::optional<FrameRange> batch) {
  const FrameRange range = batch.value_or(FrameRange{0, pages.size()});
  std::string out;
  write_quoted_str(out, image, Quoting::Plain);
  out += " -font ";
  write_quoted_str(out, font, Quoting::Plain);
  out += " -fill black\n";
  const std::size_t stamped =
      std::min({static_cast<std::size_t>(request.stamp_specs_size()), pages.size(), range.end});
  if (writing == Writing::FrameByFrame) {
    // A batch of one frame is stamped and written as it is: no copy of its pixels.
    const bool alone = range.size() == 1;
    if (!alone) out += "-respect-parentheses\n";
    for (std::size_t i = range.first; i < stamped; ++i)
      write_frame(out, i - range.first, i, request, request.stamp_specs(static_cast<int>(i)),
                  pages[i], backup_name, std::nullopt, alone);
    for (std::size_t i = range.first; i < range.end; ++i)
      write_frame_file(out, i - range.first, i, pages[i], output, alone);
    return out;
  }
  const Compression compression = shared_compression(pages);
  // A single frame (a JPEG file) is stamped in place: no copy of its pixels.
  const bool alone = pages.size() == 1;
  if (alone && reads_as_palette_copy(pages.front())) write_plain_copy(out);
  for (std::size_t i = range.first; i < stamped; ++i)
    write_frame(out, i, i, request, request.stamp_specs(static_cast<int>(i)), pages[i], backup_name,
                compression, alone);
  for (std::size_t i = std::max(stamped, range.first); i < range.end; ++i)
    write_unstamped_frame(out, i, pages[i], compression);
  out += " -write ";
  write_quoted_str(out, output, Quoting::OutputPath);
  return out;
}

}  // namespace numerengine::magick
