/*
 * Measures and lays out text in a font known only by its metrics: UTF-8 becomes single-byte
 * PDFDocEncoding codes, widths and kerns are summed in thousandths of the font size, and
 * write_text_block emits one TJ array per line. Shorter lines get a leading adjustment for centred
 * or right alignment. Line breaks are normalized to LF before splitting, so a CR LF never yields
 * an extra empty line.
 */
#include "pdf/text_layout.hpp"

#include <algorithm>
#include <vector>

#include "cos/text_string.hpp"
#include "pdf/content_number.hpp"
#include "platform/io_error.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"

namespace quirepdf::pdf {
namespace {

constexpr std::uint8_t kQuestionMark = 0x3F;

// The PDFDocEncoding codes of a UTF-8 text.
std::string codes_of(std::string_view text) { return cos::pdf_doc_encode_or(text, kQuestionMark); }

std::uint8_t byte(char c) { return static_cast<std::uint8_t>(c); }

// 64 bits: a long text must not wrap around.
std::int64_t codes_width(std::string_view codes, const BaseFontMetrics& metrics) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Each code adds its advance and each pair after the first adds its kern: for "AT" that is
    // width(A) + width(T) + kern(A, T).
    width += metrics.width(byte(codes[i]));
    if (i > 0) width += metrics.kern(byte(codes[i - 1]), byte(codes[i]));
  }
  return width;
}

// The lines between line feeds; a final line feed starts no further line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // An empty text has no lines; "a\n\nb" gives "a", "" and "b", and "a\n" gives only "a".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// "(A)120(T)": the codes as literal strings, split wherever a pair kerns.
WriteResult write_kerned_runs(std::string_view codes, const BaseFontMetrics& metrics,
                              ByteSink& sink) {
  std::size_t run_start = 0;
  for (std::size_t i = 1; i < codes.size(); ++i) {
    const std::int32_t kern = metrics.kern(byte(codes[i - 1]), byte(codes[i]));
    if (kern == 0) continue;
    if (auto written = render_literal_string(codes.substr(run_start, i - run_start), sink);
        !written)
      return written;
    // The kern is negated because a positive TJ number moves the next glyph left, so a kern of
    // -120 is written as 120.
    if (auto written = sink.print("{}", -static_cast<std::int64_t>(kern)); !written) return written;
    run_start = i;
  }
  // An empty line writes no string at all, leaving an empty TJ array.
  if (run_start < codes.size()) return render_literal_string(codes.substr(run_start), sink);
  return {};
}

// The TJ adjustment that moves a line of `width` into place within a block of `widest`.
std::int64_t alignment_shift(Alignment alignment, std::int64_t width, std::int64_t widest) {
  switch (alignment) {
    case Alignment::Left: return 0;
    // Positive TJ numbers move text left, so negative shifts push it right: with widest 1000 and
    // width 600, Center gives -200 and Right gives -400.
    case Alignment::Center: return -((widest - width) / 2);
    case Alignment::Right: return width - widest;
  }
  return 0;
}

}  // namespace

std::int32_t text_width(std::string_view text, const BaseFontMetrics& metrics) {
  return platform::saturating_narrow<std::int32_t>(codes_width(codes_of(text), metrics));
}

std::string normalize_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
    } else {
      out.push_back('\n');
      // A CR directly followed by LF is consumed as one break: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

platform::Result<TextBlockSize> write_text_block(std::string_view text, const TextBlockStyle& style,
                                                 ByteSink& sink) {
  // Checked before anything is written, so this failure leaves the sink untouched.
  if (!fits_content_number(style.font_size) || !fits_content_number(style.leading))
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            "The font size or leading is not a finite number"));

  const std::string normalized = normalize_line_breaks(text);
  std::vector<std::string> lines;
  std::vector<std::int64_t> widths;
  for (std::string_view line : lines_of(normalized)) {
    lines.push_back(codes_of(line));
    widths.push_back(codes_width(lines.back(), style.metrics));
  }
  const std::int64_t widest = widths.empty() ? 0 : std::ranges::max(widths);

  const auto write_all = [&]() -> WriteResult {
    if (auto w = sink.write("BT\n"); !w) return w;
    if (auto w = render_name(style.font, sink); !w) return w;
    if (auto w = sink.print(" {} Tf\n{} TL\n", content_number(style.font_size),
                            content_number(style.leading));
        !w)
      return w;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (auto w = sink.write("["); !w) return w;
      // The widest line and left-aligned lines get no adjustment number.
      if (style.alignment != Alignment::Left && widths[i] < widest)
        if (auto w = sink.print("{} ", alignment_shift(style.alignment, widths[i], widest)); !w)
          return w;
      if (auto w = write_kerned_runs(lines[i], style.metrics, sink); !w) return w;
      if (auto w = sink.write("] TJ T*\n"); !w) return w;
    }
    return sink.write("ET\n");
  };
  if (auto written = write_all(); !written) return platform::fail(std::move(written.error()));

  double height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) height += style.leading;
  // Widths are in thousandths of the font size, so a widest line of 2500 at size 12 gives a width
  // of 30.
  return TextBlockSize{style.font_size / 1000.0 * static_cast<double>(widest), height};
}

}  // namespace quirepdf::pdf
