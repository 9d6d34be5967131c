/*
 * Finds the name pattern's token spans in box text. The text is encoded to UTF-8 with a table from
 * each byte back to its UTF-16 position, and the pattern is parsed on those bytes. Each token's
 * byte offsets are then mapped back through the table.
 */
#include "controls/pattern_code_spans.hpp"

#include <string>

#include "patterns/name_pattern.hpp"
#include "patterns/name_pattern_context.hpp"

namespace numdesk {
namespace {

// The text as UTF-8, with the position of the character that each byte belongs to, and the
// text's length for the offset one past the end. An unpaired surrogate becomes U+FFFD.
struct MappedUtf8 {
  std::string bytes;
  // One entry per byte, plus a final entry for the end.
  std::vector<qsizetype> position_of_byte;
};

void AppendCodePoint(char32_t code_point, qsizetype position, MappedUtf8& mapped) {
  char encoded[4];
  int length;
  // Standard UTF-8 lengths. For example, U+00E9 is below 0x800 and gives 2 bytes, 0xC3 0xA9, and
  // both bytes map to the character's position.
  if (code_point < 0x80) {
    encoded[0] = static_cast<char>(code_point), length = 1;
  } else if (code_point < 0x800) {
    encoded[0] = static_cast<char>(0xC0 | (code_point >> 6)), length = 2;
  } else if (code_point < 0x10000) {
    encoded[0] = static_cast<char>(0xE0 | (code_point >> 12)), length = 3;
  } else {
    encoded[0] = static_cast<char>(0xF0 | (code_point >> 18)), length = 4;
  }
  for (int i = 1; i < length; ++i)
    encoded[i] = static_cast<char>(0x80 | ((code_point >> (6 * (length - 1 - i))) & 0x3F));
  mapped.bytes.append(encoded, static_cast<std::size_t>(length));
  // Every byte of a character points at the same position, so an offset in the middle of a
  // character still lands on that character.
  mapped.position_of_byte.insert(mapped.position_of_byte.end(), static_cast<std::size_t>(length),
                                 position);
}

MappedUtf8 MapToUtf8(const QString& text) {
  MappedUtf8 mapped;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar unit = text[i];
    char32_t code_point = unit.unicode();
    const qsizetype position = i;
    // A valid pair becomes one code point of 4 bytes, all mapped to the high surrogate's position,
    // and the low surrogate is consumed.
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      code_point = QChar::surrogateToUcs4(unit, text[i + 1]);
      ++i;
    } else if (unit.isSurrogate()) {
      code_point = 0xFFFD;
    }
    AppendCodePoint(code_point, position, mapped);
  }
  // A token ending at bytes.size() maps to text.size().
  mapped.position_of_byte.push_back(text.size());
  return mapped;
}

}  // namespace

std::vector<CodeSpan> PatternCodeSpans(const QString& text) {
  const MappedUtf8 mapped = MapToUtf8(text);
  NamePatternContext scratch;
  NamePattern pattern;
  pattern.Parse(mapped.bytes, scratch);
  std::vector<CodeSpan> spans;
  for (const NamePatternToken& token : pattern.Tokens())
    spans.push_back({mapped.position_of_byte[token.start], mapped.position_of_byte[token.end]});
  return spans;
}

}  // namespace numdesk
