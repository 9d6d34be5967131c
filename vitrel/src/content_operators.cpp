/*
 * Recognizes content stream operators. Each operator text is packed into a 32-bit key at compile
 * time, and DescribeOperator looks a text up by its key in a fixed table of descriptions.
 * IsOpeningOperator and IsClosingOperator tell which operators begin and end a nested section. An
 * unknown operator gets an empty description rather than an error.
 */
#include "vitrel/content_operators.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Cos {
namespace {

// Operators are 1 to 4 characters: packed into one word, the first character highest, a
// lookup compares numbers rather than texts. Anything longer, and a zero byte that would let
// "\0b" pass for "b", packs to 0, which no operator has.
constexpr std::uint32_t OperatorKey(std::string_view op) {
  if (op.empty() || op.size() > 4) return 0;
  // For example, "BT" packs to ('B' << 8) | 'T', which is 0x4254. Since no byte is zero, a text of
  // n characters fills exactly its n lowest bytes, so keys of texts of different lengths never
  // collide.
  std::uint32_t key = 0;
  for (const char c : op) {
    if (c == '\0') return 0;
    key = (key << 8) | static_cast<unsigned char>(c);
  }
  return key;
}

// One table row: the packed operator key and the description DescribeOperator returns for it.
struct Operator {
  std::uint32_t key;
  std::string_view description;
};

// Constexpr, so every key of the table is packed when compiling rather than at each lookup.
constexpr Operator Op(std::string_view op, std::string_view description) {
  return {OperatorKey(op), description};
}

// Rows are in alphabetical order of their text, not of their key, so a lookup scans the whole
// table. An operator longer than four characters added here would pack to 0 and could never be
// found.
constexpr std::array kOperators = {
    Op("b", "Close, fill, and stroke path using nonzero winding number rule"),
    Op("B", "Fill and stroke path using nonzero winding number rule"),
    Op("b*", "Close, fill, and stroke path using even-odd rule"),
    Op("B*", "Fill and stroke path using even-odd rule"),
    Op("BDC", "Begin marked-content sequence with property list"),
    Op("BI", "Begin inline image object"),
    Op("BMC", "Begin marked-content sequence"),
    Op("BT", "Begin text object"),
    Op("BX", "Begin compatibility section"),
    Op("c", "Append curved segment to path (three control points)"),
    Op("cm", "Concatenate matrix to current transformation matrix"),
    Op("CS", "Set color space for stroking operations"),
    Op("cs", "Set color space for nonstroking operations"),
    Op("d", "Set line dash pattern"),
    Op("d0", "Set glyph width in Type 3 font"),
    Op("d1", "Set glyph width and bounding box in Type 3 font"),
    Op("Do", "Invoke named XObject"),
    Op("DP", "Define marked-content point with property list"),
    Op("EI", "End inline image object"),
    Op("EMC", "End marked-content sequence"),
    Op("ET", "End text object"),
    Op("EX", "End compatibility section"),
    Op("f", "Fill path using nonzero winding number rule"),
    Op("F", "Fill path using nonzero winding number rule (obsolete)"),
    Op("f*", "Fill path using even-odd rule"),
    Op("G", "Set gray level for stroking operations"),
    Op("g", "Set gray level for nonstroking operations"),
    Op("gs", "Set parameters from graphics state parameter dictionary"),
    Op("h", "Close subpath"),
    Op("i", "Set flatness tolerance"),
    Op("ID", "Begin inline image data"),
    Op("j", "Set line join style"),
    Op("J", "Set line cap style"),
    Op("K", "Set CMYK color for stroking operations"),
    Op("k", "Set CMYK color for nonstroking operations"),
    Op("l", "Append straight line segment to path"),
    Op("m", "Begin new subpath"),
    Op("M", "Set miter limit"),
    Op("MP", "Define marked-content point"),
    Op("n", "End path without filling or stroking"),
    Op("q", "Save graphics state"),
    Op("Q", "Restore graphics state"),
    Op("re", "Append rectangle to path"),
    Op("RG", "Set RGB color for stroking operations"),
    Op("rg", "Set RGB color for nonstroking operations"),
    Op("ri", "Set color rendering intent"),
    Op("s", "Close and stroke path"),
    Op("S", "Stroke path"),
    Op("SC", "Set color for stroking operations"),
    Op("sc", "Set color for nonstroking operations"),
    Op("SCN", "Set color for stroking operations (ICCBased and special color spaces)"),
    Op("scn", "Set color for nonstroking operations (ICCBased and special color spaces)"),
    Op("sh", "Paint area defined by shading pattern"),
    Op("T*", "Move to start of next text line"),
    Op("Tc", "Set character spacing"),
    Op("Td", "Move text position"),
    Op("TD", "Move text position and set leading"),
    Op("Tf", "Set text font and size"),
    Op("Tj", "Show text"),
    Op("TJ", "Show text, allowing individual glyph positioning"),
    Op("TL", "Set text leading"),
    Op("Tm", "Set text matrix and text line matrix"),
    Op("Tr", "Set text rendering mode"),
    Op("Ts", "Set text rise"),
    Op("Tw", "Set word spacing"),
    Op("Tz", "Set horizontal text scaling"),
    Op("v", "Append curved segment to path (initial point replicated)"),
    Op("w", "Set line width"),
    Op("W", "Set clipping path using nonzero winding number rule"),
    Op("W*", "Set clipping path using even-odd rule"),
    Op("y", "Append curved segment to path (final point replicated)"),
    Op("'", "Move to next line and show text"),
    Op("\"", "Set word and character spacing, move to next line, and show text"),
};

// A linear search that compares texts, not packed keys.
bool IsOneOf(std::string_view op, std::initializer_list<std::string_view> operators) {
  return std::ranges::find(operators, op) != operators.end();
}

}  // namespace

std::string_view DescribeOperator(std::string_view op) {
  const std::uint32_t key = OperatorKey(op);
  // Rejecting key 0 first keeps an invalid text from matching any row whose own text packed to 0.
  if (key == 0) return {};
  // A linear search on the key field; with duplicate keys, the first row wins.
  const auto found = std::ranges::find(kOperators, key, &Operator::key);
  return found == kOperators.end() ? std::string_view() : found->description;
}

// BDC and BMC are both closed by EMC, so there are five openers against four closers; BI, ID and
// EI are in neither list.
bool IsOpeningOperator(std::string_view op) { return IsOneOf(op, {"q", "BT", "BX", "BDC", "BMC"}); }

// Matched by exact text, so case matters: "Q" closes but "q" opens.
bool IsClosingOperator(std::string_view op) { return IsOneOf(op, {"Q", "ET", "EX", "EMC"}); }

}  // namespace Cos
