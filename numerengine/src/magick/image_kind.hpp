#pragma once
// What an image file really holds. ImageMagick would pick its reader from the content, so a
// "scan.tif" that is an SVG or a drawing script would run that reader: the engine reads an
// image only with the coder its name promises, and only once its first bytes agree.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

enum class ImageKind { Tiff, Jpeg };

// By the file name's extension: "tif" and "tiff", "jpg", "jpe" and "jpeg" (any case).
std::optional<ImageKind> kind_by_name(const std::filesystem::path& name);

// ImageMagick's explicit coder prefix: "tiff:" or "jpeg:".
std::string_view coder_prefix(ImageKind kind);

// "a TIFF image" or "a JPEG image".
std::string_view kind_name(ImageKind kind);

// What the first bytes of a file say it holds, in words ("a GIF image", "an SVG drawing",
// "text" ...); nothing for a TIFF or JPEG image of `kind`.
std::optional<std::string> other_content(std::string_view head, ImageKind kind);

// Refuses an image whose content is not what its name says, with Error UnknownFileFormat
// naming the file (`shown`) and what it holds. Reads the open file's first bytes without
// moving its offset.
platform::Result<void> check_content(const platform::File& image, ImageKind kind,
                                     std::string_view shown);

}  // namespace numerengine::magick
