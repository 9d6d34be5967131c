#pragma once
// The metrics of one standard PDF font as the desktop measures text in it: single-byte
// WinAnsiEncoding codes, widths and kerning in thousandths of the point size.
#include <cstdint>

namespace numdesk::pdf {

class FontMetrics {
 public:
  // The adjustment between two codes; negative moves the second glyph closer. 0 when unknown.
  virtual int Kerning(std::uint8_t first, std::uint8_t second) const = 0;
  virtual const char* PostScriptName() const = 0;
  virtual int WidthCount() const = 0;
  // WidthCount() whole numbers, for the codes from FirstChar() on.
  virtual const double* Widths() const = 0;
  virtual int FirstChar() const = 0;
  // For showing the font in the user interface only.
  virtual const char16_t* WindowsFaceName() const = 0;
  // 0 regular, 1 bold, 2 italic or oblique, 3 bold italic or bold oblique.
  virtual int Style() const = 0;

  // 0 for a code outside the table (the control codes below FirstChar()).
  int Width(std::uint8_t code) const;

 protected:
  // The implementations live for the whole program and are never deleted through this class.
  ~FontMetrics() = default;
};

}  // namespace numdesk::pdf
