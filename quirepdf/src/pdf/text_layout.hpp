#pragma once
// Measuring text in a standard font and writing it as a PDF text object of one or more lines,
// aligned left, centred or right.
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_sink.hpp"
#include "cos/name.hpp"
#include "pdf/alignment.hpp"
#include "pdf/base_font.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// The width of a UTF-8 text in thousandths of the font size, kerning included. A character
// that PDFDocEncoding lacks counts as "?". Texts too wide for 32 bits give the largest value.
std::int32_t text_width(std::string_view text, const BaseFontMetrics& metrics);

// Every CR LF, and then every lone CR, becomes one LF.
std::string normalize_line_breaks(std::string_view text);

struct TextBlockSize {
  double width;   // the widest line, in text-space units
  double height;  // the leading once per line
};

struct TextBlockStyle {
  cos::Name font;  // the font's resource name
  const BaseFontMetrics& metrics;
  double font_size;
  double leading;
  Alignment alignment;
};

// Writes "BT", the font and leading, one "[...] TJ T*" line per text line, and "ET". The first
// baseline starts at the origin. Fails, writing nothing, with InvalidInput when the size or
// leading is not a finite 32-bit number, and otherwise only when the sink fails.
platform::Result<TextBlockSize> write_text_block(std::string_view text, const TextBlockStyle& style,
                                                 ByteSink& sink);

}  // namespace quirepdf::pdf
