/*
 * Removes the document-level traces of stamping from a document in memory. undo_document_record
 * goes in a fixed order: it drops /Numerel from the catalog's /PieceInfo, drops the Bates keys
 * from /Info, gives every font named in the record's /Fonts an encoding that draws only spaces,
 * and then restores or removes /PageLabels. The record is read from a detached copy, so it stays
 * readable after its entry in the catalog is gone. looks_like_stamped_labels decides whether
 * labels with nothing recorded before them may be removed.
 */
#include "server/private_record_undo.hpp"

#include <algorithm>
#include <cstdint>

#include "cos/mutate.hpp"
#include "cos/path_lookup.hpp"
#include "platform/log.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::undo";

namespace cos = quirepdf::cos;
using cos::literals::operator""_n;

// kStore differs from kChange only by .create. It serves the two places that write a whole value,
// the restored /PageLabels and each blanked font, so the entry can be made when it is absent.
constexpr cos::MutateOptions kChange{.make_indirect = true};
constexpr cos::MutateOptions kStore{.create = true, .make_indirect = true};
// Simple fonts use one-byte codes, 0 to 255. This also caps the end of the blanked range.
constexpr std::uint64_t kSimpleFontCodes = 256;

// A /PieceInfo that is not a dictionary is passed over without error, so a malformed one does not
// stop the undo.
platform::Result<void> remove_piece_info_entry(cos::Document&, cos::Object& piece_info) {
  if (cos::Dictionary* dictionary = piece_info.as_dictionary()) dictionary->remove("Numerel");
  return {};
}

// Only these three Bates range keys leave /Info; every other key of the document information
// stays.
platform::Result<void> remove_bates_info_keys(cos::Document&, cos::Object& info) {
  if (cos::Dictionary* dictionary = info.as_dictionary()) {
    dictionary->remove("vkmt_bates_NumBegin");
    dictionary->remove("vkmt_bates_NumEnd");
    dictionary->remove("vkmt_bates_PagesStamped");
  }
  return {};
}

// Anything but an array under /Fonts is skipped. Entries that are not fonts are filtered out
// inside blank_font_encoding, not here.
platform::Result<void> blank_recorded_fonts(cos::Document& document, cos::Object& fonts) {
  cos::Array* array = fonts.as_array();
  if (array == nullptr) return {};
  return cos::mutate_each(document, *array, kStore,
                          [](cos::Document& d, cos::Object& font) -> platform::Result<void> {
                            blank_font_encoding(d, font);
                            return {};
                          });
}

// The value a resolved reference stands for, or the value itself.
std::optional<cos::Object> resolved(cos::Document& document, const cos::Object& value) {
  // A direct value comes back as a copy. A reference that cannot be loaded gives nullopt, which
  // callers count as not stamped.
  const auto id = value.as_ref();
  if (!id) return value;
  auto loaded = document.get_object(*id);
  if (!loaded) return std::nullopt;
  return std::move(*loaded);
}

bool is_prefix_only_label(cos::Document& document, const cos::Object& value) {
  const auto label = resolved(document, value);
  const cos::Dictionary* dictionary = label ? label->as_dictionary() : nullptr;
  // Exactly one entry, /P, holding a string: << /P (A-) >> passes, while << /P (A-) /St 3 >> and
  // << /S /D >> fail.
  if (dictionary == nullptr || dictionary->size() != 1) return false;
  const cos::Object* prefix = dictionary->get("P");
  return prefix != nullptr && prefix->as_string_bytes() != nullptr;
}

// The record holds the labels from before a stamp only when the document had labels then.
// Without it, labels that a stamp wrote are removed; labels of any other form are the
// document's own, from before a stamp that wrote none, and stay.
platform::Result<void> restore_page_labels(cos::Document& document, const cos::Dictionary& record) {
  // A record whose /PageLabels cannot be read is logged and skipped, not treated as an error.
  auto recorded = cos::lookup<cos::Object>(document, record, {"PageLabels"});
  if (!recorded) {
    LOG_WARN(kTarget, "leaving the page labels alone: {}", recorded.error().text());
    return {};
  }
  // Recorded labels replace the current ones whole, with no merge.
  if (!recorded->is_null()) {
    return document.mutate_trailer(
        {"Root", "PageLabels"}, kStore,
        [&](cos::Document&, cos::Object& labels) -> platform::Result<void> {
          labels = std::move(*recorded);
          return {};
        });
  }
  auto current = cos::lookup<cos::Object>(document, document.trailer(), {"Root", "PageLabels"});
  // No labels now, or none readable: there is nothing to remove.
  if (!current || current->is_null()) return {};
  if (!looks_like_stamped_labels(document, *current)) {
    LOG_INFO(kTarget, "keeping page labels that no stamp wrote");
    return {};
  }
  return document.mutate_trailer(
      {"Root"}, kChange, [](cos::Document&, cos::Object& catalog) -> platform::Result<void> {
        if (cos::Dictionary* dictionary = catalog.as_dictionary()) dictionary->remove("PageLabels");
        return {};
      });
}

}  // namespace

void blank_font_encoding(cos::Document& document, cos::Object& font) {
  cos::Dictionary* dictionary = font.as_dictionary();
  if (dictionary == nullptr) return;
  // Only a /Type naming something other than /Font excludes the dictionary; a font without /Type
  // is still blanked.
  if (const cos::Object* type = dictionary->get("Type"); type != nullptr && !type->is_name("Font"))
    return;
  // Example: /FirstChar 32 and /LastChar 126 give end 127 and Differences [32 /space ×95].
  // /LastChar 300 or an absent one gives end 256. A /FirstChar of 300 lists no codes, leaving
  // [300].
  const std::uint64_t first =
      cos::lookup<std::uint32_t>(document, *dictionary, {"FirstChar"}).value_or(0);
  auto last = cos::lookup<std::uint32_t>(document, *dictionary, {"LastChar"});
  // The +1 is done in 64 bits, so a /LastChar of 4294967295 does not wrap to 0.
  const std::uint64_t end =
      std::min(last ? std::uint64_t{*last} + 1 : kSimpleFontCodes, kSimpleFontCodes);

  cos::Array differences;
  differences.push(cos::Object::number(static_cast<double>(first)));
  for (std::uint64_t code = first; code < end; ++code) differences.push(cos::Object("space"_n));
  dictionary->insert("Encoding"_n, cos::Object(cos::Dictionary{
                                       {"Type"_n, cos::Object("Encoding"_n)},
                                       {"Differences"_n, cos::Object(std::move(differences))}}));
}

bool looks_like_stamped_labels(cos::Document& document, const cos::Object& labels) {
  const auto tree = resolved(document, labels);
  const cos::Dictionary* dictionary = tree ? tree->as_dictionary() : nullptr;
  if (dictionary == nullptr || dictionary->size() != 1) return false;
  auto nums = cos::lookup<cos::Array>(document, *dictionary, {"Nums"});
  // /Nums must hold page–label pairs: an odd count or an empty array is not a stamp's.
  if (!nums || nums->empty() || nums->size() % 2 != 0) return false;
  for (std::size_t i = 0; i < nums->size(); i += 2) {
    const auto page = (*nums)[i].as_number();
    // Page keys must run 0, 1, 2 …: [0 L 1 L] passes, while [0 L 2 L] fails at its second pair.
    if (!page || *page != static_cast<double>(i / 2)) return false;
    if (!is_prefix_only_label(document, (*nums)[i + 1])) return false;
  }
  return true;
}

platform::Result<void> undo_document_record(cos::Document& document,
                                            const cos::Dictionary& record) {
  // The record's entry goes first, yet `record` is a copy, so the later steps still read from it.
  if (auto removed =
          document.mutate_trailer({"Root", "PieceInfo"}, kChange, remove_piece_info_entry);
      !removed)
    return removed;
  if (auto removed = document.mutate_trailer({"Info"}, kChange, remove_bates_info_keys); !removed)
    return removed;
  // Changing the copy changes nothing in the file; the fonts it refers to are stored back.
  cos::Dictionary copy = record;
  if (auto blanked = cos::mutate_dict(document, copy, {"Fonts"}, kChange, blank_recorded_fonts);
      !blanked)
    return blanked;
  // Labels come last and are restored from the untouched `record`, not from the copy that the font
  // step changed.
  return restore_page_labels(document, record);
}

}  // namespace numerengine::server
