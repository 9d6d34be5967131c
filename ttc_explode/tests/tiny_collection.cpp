/*
 * Builds a minimal TTC in memory: a header, each font's offset table with a `head` record and
 * optionally a `name` record, a 4-byte zero `head` table per font, then the name tables. The first
 * pass only computes offsets (font starts, head tables, name tables). The second appends bytes in
 * the same order, so every stored offset points where it should. `font_starts` and `name_tables`
 * are returned so that tests can patch fields with `put_u16` and `put_u32`.
 */
#include "tiny_collection.hpp"

namespace ttc_explode::testing {

namespace {

// Big-endian; only the low 16 bits of `value` are kept.
void append_u16(std::string& bytes, std::size_t value) {
  bytes.push_back(static_cast<char>(value >> 8 & 0xff));
  bytes.push_back(static_cast<char>(value & 0xff));
}

void append_u32(std::string& bytes, std::size_t value) {
  append_u16(bytes, value >> 16 & 0xffff);
  append_u16(bytes, value & 0xffff);
}

std::string name_table(const std::vector<TinyName>& names) {
  std::string table;
  append_u16(table, 0);
  append_u16(table, names.size());
  // The strings start after the 6-byte header and 12 bytes per record; two records give 30.
  append_u16(table, 6 + 12 * names.size());
  std::string strings;
  for (const TinyName& name : names) {
    append_u16(table, name.platform_id);
    // Platform 1 gets encoding 0 and language 0; any other platform gets encoding 1 and language
    // 0x409.
    append_u16(table, name.platform_id == 1 ? 0 : 1);      // encoding
    append_u16(table, name.platform_id == 1 ? 0 : 0x409);  // language
    append_u16(table, name.name_id);
    append_u16(table, name.bytes.size());
    // Offsets count from the start of string storage, with strings laid out in record order.
    append_u16(table, strings.size());
    strings += name.bytes;
  }
  return table + strings;
}

}  // namespace

TinyCollection tiny_collection(const std::vector<TinyFont>& fonts) {
  TinyCollection collection;
  // Directories start after the 12-byte header and 4 bytes per font offset. Two named fonts start
  // at 20 and 64, and the head tables at 108.
  std::size_t at = 12 + 4 * fonts.size();
  for (const TinyFont& font : fonts) {
    collection.font_starts.push_back(static_cast<std::uint32_t>(at));
    at += 12 + 16 * (font.has_name_table ? 2 : 1);
  }
  std::vector<std::size_t> head_tables;
  for (std::size_t index = 0; index < fonts.size(); ++index) {
    head_tables.push_back(at);
    at += 4;
  }
  std::vector<std::string> name_tables;
  for (const TinyFont& font : fonts) {
    // 0 marks a font with no name table; that entry is never written into the bytes.
    collection.name_tables.push_back(font.has_name_table ? static_cast<std::uint32_t>(at) : 0);
    name_tables.push_back(font.has_name_table ? name_table(font.names) : "");
    at += name_tables.back().size();
  }

  std::string& bytes = collection.bytes;
  bytes += "ttcf";
  append_u16(bytes, 1);
  // Version 1.0 as two 16-bit halves.
  append_u16(bytes, 0);
  append_u32(bytes, fonts.size());
  for (std::uint32_t start : collection.font_starts) append_u32(bytes, start);
  for (std::size_t index = 0; index < fonts.size(); ++index) {
    const bool named = fonts[index].has_name_table;
    append_u32(bytes, 0x00010000);
    append_u16(bytes, named ? 2 : 1);
    // The search fields after the table count are all written as zero.
    append_u16(bytes, 0);
    append_u16(bytes, 0);
    append_u16(bytes, 0);
    bytes += "head";
    // The checksum is left at zero.
    append_u32(bytes, 0);
    append_u32(bytes, head_tables[index]);
    append_u32(bytes, 4);
    if (named) {
      bytes += "name";
      append_u32(bytes, 0);
      append_u32(bytes, collection.name_tables[index]);
      append_u32(bytes, name_tables[index].size());
    }
  }
  // The 4 zero bytes of each font's `head` table, at the offsets computed above.
  for (std::size_t index = 0; index < fonts.size(); ++index) bytes += std::string(4, '\0');
  for (const std::string& table : name_tables) bytes += table;
  return collection;
}

TinyFont font_named(std::string_view postscript_name) {
  return TinyFont{true, {{1, 1, "Family"}, {1, 6, std::string(postscript_name)}}};
}

// Overwrites in place; `at + 1` must lie inside `bytes`, since `operator[]` does not check bounds.
void put_u16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xff);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, static_cast<std::uint16_t>(value >> 16));
  put_u16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xffff));
}

std::string utf16be(std::u16string_view text) {
  std::string bytes;
  // Each UTF-16 code unit becomes two big-endian bytes; a character outside the BMP is already two
  // units.
  for (char16_t unit : text) append_u16(bytes, unit);
  return bytes;
}

}  // namespace ttc_explode::testing
