/*
 * Builds the Type 1 font dictionaries used by stamps and records each one in an array at
 * /Root/PieceInfo/Numerel/Fonts. Their /Encoding starts from WinAnsiEncoding and overrides,
 * through /Differences, the codes where PDFDocEncoding places other glyphs. mutate_font_registry
 * writes the dictionary under an Id the caller has already reserved and then appends that Id to
 * the record.
 */
#include "pdf/font_registry.hpp"

#include <array>
#include <string_view>

#include "cos/mutate.hpp"

namespace quirepdf::pdf {
namespace {

using cos::literals::operator""_n;

// PDFDocEncoding differs from WinAnsiEncoding only in these codes (besides codes that neither
// gives a glyph): the accents at 24, the typographic marks at 128 and the Euro at 160.
constexpr std::array<std::string_view, 8> kAccentsFrom24{
    "breve", "caron", "circumflex", "dotaccent", "hungarumlaut", "ogonek", "ring", "tilde"};
// The 31 names fill codes 128 through 158 in order.
constexpr std::array<std::string_view, 31> kMarksFrom128{
    "bullet",         "dagger",       "daggerdbl",
    "ellipsis",       "emdash",       "endash",
    "florin",         "fraction",     "guilsinglleft",
    "guilsinglright", "minus",        "perthousand",
    "quotedblbase",   "quotedblleft", "quotedblright",
    "quoteleft",      "quoteright",   "quotesinglbase",
    "trademark",      "fi",           "fl",
    "Lslash",         "OE",           "Scaron",
    "Ydieresis",      "Zcaron",       "dotlessi",
    "lslash",         "oe",           "scaron",
    "zcaron"};

cos::Dictionary pdf_doc_encoding() {
  cos::Array differences;
  // In /Differences, a number sets the code for the names that follow it, each name taking the
  // next code: 24 is breve, 25 caron, up to 31 tilde.
  differences.push(cos::Object::number(24));
  for (std::string_view glyph : kAccentsFrom24) differences.push(cos::Object::name(glyph));
  differences.push(cos::Object::number(128));
  for (std::string_view glyph : kMarksFrom128) differences.push(cos::Object::name(glyph));
  // The count restarts at 160, after the marks end at 158, so 159 keeps the base encoding's glyph.
  differences.push(cos::Object::number(160));
  differences.push(cos::Object("Euro"_n));
  return cos::Dictionary{{"Type"_n, cos::Object("Encoding"_n)},
                         {"BaseEncoding"_n, cos::Object("WinAnsiEncoding"_n)},
                         {"Differences"_n, cos::Object(std::move(differences))}};
}

}  // namespace

cos::Dictionary font_resource_dictionary(std::string_view base_font) {
  return cos::Dictionary{{"Type"_n, cos::Object("Font"_n)},
                         {"Subtype"_n, cos::Object("Type1"_n)},
                         {"BaseFont"_n, cos::Object::name(base_font)},
                         {"Encoding"_n, cos::Object(pdf_doc_encoding())}};
}

platform::Result<void> mutate_font_registry(cos::Document& document, std::string_view base_font,
                                            cos::Id id) {
  // With create and make_indirect, each missing dictionary along the path is made as a new object,
  // so the callback is handed the Fonts slot even in a document with no record yet.
  return document.mutate_trailer(
      {"Root", "PieceInfo", "Numerel", "Fonts"},
      cos::MutateOptions{.create = true, .make_indirect = true},
      [&](cos::Document& d, cos::Object& fonts) -> platform::Result<void> {
        // The font object is written under the reserved id before its reference is recorded.
        d.update_object(id.index, id.generation, cos::Object(font_resource_dictionary(base_font)),
                        cos::MutateOptions{});
        // An existing array gains the reference. Any other value, such as the null of a new slot,
        // is replaced by a one-item array, and what was there is dropped.
        if (cos::Array* record = fonts.as_array()) {
          record->push(cos::Object(id));
        } else {
          fonts = cos::Object(cos::Array{cos::Object(id)});
        }
        return {};
      });
}

}  // namespace quirepdf::pdf
