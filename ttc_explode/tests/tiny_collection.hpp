#pragma once
// Small collections made byte by byte, for the layouts and damages that real fonts do not
// show: odd name records, missing tables, counts and offsets that point past the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ttc_explode::testing {

struct TinyName {
  std::uint16_t platform_id;
  std::uint16_t name_id;
  std::string bytes;
};

struct TinyFont {
  bool has_name_table = true;
  std::vector<TinyName> names;
};

// Layout: header, every font's directory, a 4-byte "head" table per font, then the fonts'
// name tables, so that cutting the file anywhere cuts something that is read.
struct TinyCollection {
  std::string bytes;
  std::vector<std::uint32_t> font_starts;  // offset tables
  std::vector<std::uint32_t> name_tables;  // 0 for a font without one
};

TinyCollection tiny_collection(const std::vector<TinyFont>& fonts);

// A font whose only name is a PostScript name on the Macintosh platform.
TinyFont font_named(std::string_view postscript_name);

void put_u16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);
std::string utf16be(std::u16string_view text);

}  // namespace ttc_explode::testing
