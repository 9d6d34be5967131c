/*
 * Works out which kind an image claims to be from its name, and checks that its first bytes agree.
 * kind_by_name maps the lowercased extension to TIFF or JPEG. check_content reads up to 512 bytes
 * from offset 0. Through other_content, it accepts those bytes only when they open with that
 * kind's signature, and otherwise describes them for the error. coder_prefix and kind_name give
 * the strings used in the identify command and in messages.
 */
#include "magick/image_kind.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

bool is_tiff(std::string_view head) {
  // Classic and big TIFF, in both byte orders.
  return head.starts_with(std::string_view("II*\0", 4)) ||
         head.starts_with(std::string_view("MM\0*", 4)) ||
         head.starts_with(std::string_view("II+\0", 4)) ||
         head.starts_with(std::string_view("MM\0+", 4));
}

bool is_jpeg(std::string_view head) { return head.starts_with("\xFF\xD8\xFF"); }

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Control bytes other than line feed, carriage return, tab and form feed mark the head as not
// text. Bytes of 0x80 and above pass, so UTF-8 text counts as text.
bool is_text(std::string_view head) {
  return std::ranges::all_of(head, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\n' || c == '\r' || c == '\t' || c == '\f' || byte >= 0x80;
  });
}

// The checks run in order and the first match wins. An empty head is named before anything else,
// and text is the last guess before the generic answer.
std::string describe(std::string_view head) {
  if (head.empty()) return "nothing (the file is empty)";
  if (is_tiff(head)) return "a TIFF image";
  if (is_jpeg(head)) return "a JPEG image";
  if (head.starts_with("\x89PNG")) return "a PNG image";
  if (head.starts_with("GIF8")) return "a GIF image";
  if (head.starts_with("BM")) return "a BMP image";
  if (head.starts_with("%PDF")) return "a PDF document";
  if (head.starts_with("%!")) return "a PostScript program";
  if (head.starts_with("RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP")
    return "a WebP image";
  if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
    return "a PBM/PGM/PPM image";
  // These are found anywhere in the head, not only at its start, so leading whitespace or a
  // comment before the tag does not hide them.
  if (contains(head, "<svg") || contains(head, "<?xml")) return "an SVG drawing or other XML";
  if (contains(head, "graphic-context") || contains(head, "viewbox"))
    return "an ImageMagick drawing script (MVG)";
  if (is_text(head)) return "text";
  return "data of a kind that is neither TIFF nor JPEG";
}

}  // namespace

std::optional<ImageKind> kind_by_name(const std::filesystem::path& name) {
  const std::string extension = quirepdf::cos::lowercase_extension(name);
  if (extension == "tif" || extension == "tiff") return ImageKind::Tiff;
  if (extension == "jpg" || extension == "jpe" || extension == "jpeg") return ImageKind::Jpeg;
  return std::nullopt;
}

std::string_view coder_prefix(ImageKind kind) {
  return kind == ImageKind::Tiff ? "tiff:" : "jpeg:";
}

std::string_view kind_name(ImageKind kind) {
  return kind == ImageKind::Tiff ? "a TIFF image" : "a JPEG image";
}

// Nothing means the head agrees with the kind. A .tif file that holds a JPEG is still refused, and
// is described as "a JPEG image".
std::optional<std::string> other_content(std::string_view head, ImageKind kind) {
  if (kind == ImageKind::Tiff ? is_tiff(head) : is_jpeg(head)) return std::nullopt;
  return describe(head);
}

platform::Result<void> check_content(const platform::File& image, ImageKind kind,
                                     std::string_view shown) {
  std::array<char, 512> buffer{};
  ssize_t got = 0;
  // pread at offset 0 leaves the file's offset where it was, and is retried when a signal
  // interrupts it. A short file gives fewer bytes, and an empty one gets the "file is empty"
  // description.
  while ((got = ::pread(image.fd(), buffer.data(), buffer.size(), 0)) < 0 && errno == EINTR) {
  }
  if (got < 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to read {}", shown));
  const std::optional<std::string> other =
      other_content(std::string_view(buffer.data(), static_cast<std::size_t>(got)), kind);
  if (!other) return {};
  return platform::fail(numerlib::server::Error::from_code(numerel::UnknownFileFormat),
                        fmt::format("{} holds {}, not {}: it is not read as an image", shown,
                                    *other, kind_name(kind)));
}

}  // namespace numerengine::magick
