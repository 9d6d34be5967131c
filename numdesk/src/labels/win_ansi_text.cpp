#include "labels/win_ansi_text.hpp"

#include <array>

#include "text/wide_text.hpp"

namespace numdesk {
namespace {

constexpr char kMissing = '?';

// Code page 1252 at 0x80 to 0x9F; 0 where the code page leaves the code unassigned.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char ToCode(char16_t unit) {
  // Latin-1 outside 0x80 to 0x9F is the code page itself.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return kMissing;
}

}  // namespace

std::string Utf8ToWinAnsi(std::string_view utf8) {
  const std::u16string units = Utf8ToWide(utf8);
  std::string codes;
  codes.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A character beyond the 16-bit plane is one missing character, not two.
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
    codes += ToCode(units[i]);
  }
  return codes;
}

bool WinAnsiCanWrite(char32_t character) {
  constexpr char32_t kDelete = 0x7F;
  if (character < U' ' || character == kDelete || character > 0xFFFF) return false;
  return character == U'?' || ToCode(static_cast<char16_t>(character)) != kMissing;
}

}  // namespace numdesk
