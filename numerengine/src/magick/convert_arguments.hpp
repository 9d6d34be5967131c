#pragma once
// ImageMagick 6 has no runner for option scripts, so a script of ours is split into the
// arguments of one convert command instead. The quoting follows write_quoted: file names lose
// their escapes, while texts that ImageMagick interprets keep them, since ImageMagick undoes
// exactly those escapes itself (\n, \r, \", \\, \@ and %%) and would read an unescaped
// leading "@" as a file to draw.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.hpp"

namespace numerengine::magick {

// The words of the script, split at blanks and line breaks; a quoted word is a file name when
// it is the first quoted word (the image, which settings may precede) or follows "-font" or
// "-write". "null:" is appended as the output, as
// the script writes its result with -write. Text that our scripts never hold (an unclosed
// quote, a quote inside a word, a NUL, which no argument can carry) is InvalidData.
std::expected<std::vector<std::string>, platform::IoError> convert_arguments(
    std::string_view script);

}  // namespace numerengine::magick
