#include "save_oracle_edits.hpp"

#include <fmt/format.h>

#include "cos/mutate.hpp"
#include "oracle_canonical.hpp"

namespace quirepdf::testing {
namespace {

using cos::Array;
using cos::Dictionary;
using cos::Document;
using cos::MutateOptions;
using cos::Name;
using cos::Object;

constexpr MutateOptions kCreate{.create = true};
constexpr MutateOptions kCreateIndirect{.create = true, .make_indirect = true};
constexpr std::size_t kItems = 21;

#define TRY_CHANGE(expression)                             \
  do {                                                     \
    if (auto changed_ = (expression); !changed_)           \
      return std::unexpected(std::move(changed_.error())); \
  } while (false)

// An action that puts `value` at the end of the path.
auto put(Object value) {
  return [value = std::move(value)](Document&, Object& target) -> platform::Result<void> {
    target = value;
    return {};
  };
}

platform::Result<void> set_in_trailer(Document& document, const cos::ObjectPath& path,
                                      MutateOptions options, const Object& value) {
  return document.mutate_trailer(path, options, put(value));
}

// Element `index` of a page-tree node's /Kids, as the node holds it (a reference).
platform::Result<Object> kid(Document& document, const Object& node, std::size_t index) {
  auto resolved = document.resolve(node);
  if (!resolved) return resolved;
  const Dictionary* dictionary = resolved->as_dictionary();
  if (dictionary == nullptr) return Object::null();
  auto kids = cos::lookup<Array>(document, *dictionary, {"Kids"});
  if (!kids) return std::unexpected(std::move(kids.error()));
  return index < kids->size() ? (*kids)[index] : Object::null();
}

Probe probe(std::string path, const Object& value) {
  return {std::move(path), canonical_text(value)};
}

// The root node of the page tree, as the catalog holds it (a reference).
platform::Result<Object> page_tree(Document& document) {
  return cos::lookup<Object>(document, document.trailer(), {"Root", "Pages"});
}

Object bytes(std::string_view text) { return Object::parens_string(std::string(text)); }

}  // namespace

platform::Result<std::vector<Probe>> make_first_changes(Document& document) {
  std::vector<Probe> probes;

  // The information dictionary, an old object reached through the trailer.
  const Object title = bytes("Saved (once) \\ caf\xE9");
  const Object mod_date = bytes("D:20240501120000Z");
  TRY_CHANGE(set_in_trailer(document, {"Info", "Title"}, {}, title));
  TRY_CHANGE(set_in_trailer(document, {"Info", "ModDate"}, kCreate, mod_date));
  probes.push_back(probe("/Info/Title", title));
  probes.push_back(probe("/Info/ModDate", mod_date));

  // The catalog, and two new levels below it made indirect by the mutation.
  const Object page_mode = Object::name("UseOutlines");
  const Object last_modified = Object::hex_string(std::string("\x00\xFF(\r\n", 5));
  TRY_CHANGE(set_in_trailer(document, {"Root", "PageMode"}, kCreate, page_mode));
  TRY_CHANGE(set_in_trailer(document, {"Root", "PieceInfo", "Numerel", "LastModified"},
                            kCreateIndirect, last_modified));
  probes.push_back(probe("/Root/PageMode", page_mode));
  probes.push_back(probe("/Root/PieceInfo/Numerel/LastModified", last_modified));

  // Distinct new dictionaries, enough for a second object stream with the others.
  Array items;
  for (std::size_t i = 0; i < kItems; ++i) {
    const std::uint32_t number = document.add_object(
        Dictionary{{Name("Serial"), Object::number(static_cast<double>(i))},
                   {Name("Label"), Object::parens_string(fmt::format("item {}", i))}});
    items.push(cos::Id{number, 0});
  }
  TRY_CHANGE(set_in_trailer(document, {"Root", "NumerelItems"}, kCreate, Object(std::move(items))));
  probes.push_back(probe("/Root/NumerelItems/0/Label", bytes("item 0")));
  probes.push_back(probe("/Root/NumerelItems/20/Label", bytes("item 20")));
  probes.push_back(probe("/Root/NumerelItems/20/Serial", Object::number(20)));

  // The first page: a changed key, an annotation that is a new object, a new content stream.
  auto root = page_tree(document);
  if (!root) return std::unexpected(std::move(root.error()));
  auto page = kid(document, *root, 0);
  if (!page) return std::unexpected(std::move(page.error()));
  const Object note = Object::hex_string(std::string("\xFE\xFF\x00N\x00o\x00t\x00\xE9", 10));
  const std::uint32_t annotation = document.add_object(Dictionary{
      {Name("Type"), Object::name("Annot")},
      {Name("Subtype"), Object::name("Text")},
      {Name("Rect"),
       Array{Object::number(10), Object::number(10.5), Object::number(30), Object::number(-0.25)}},
      {Name("Contents"), note}});
  const std::string data = "q BT /F1 9 Tf 36 36 Td (Bates \\(000001\\)) Tj ET Q";
  const Object content(
      cos::Stream{Dictionary{{Name("Length"), Object::number(static_cast<double>(data.size()))}},
                  cos::StreamSource::in_memory(data)});
  TRY_CHANGE(cos::mutate(document, *page, {"Rotate"}, kCreate, put(Object::number(90))));
  TRY_CHANGE(cos::mutate(document, *page, {"Annots"}, kCreate,
                         put(Object(Array{cos::Id{annotation, 0}}))));
  TRY_CHANGE(cos::mutate(document, *page, {"Contents"}, {}, put(content)));
  probes.push_back(probe("/Root/Pages/Kids/0/Rotate", Object::number(90)));
  probes.push_back(probe("/Root/Pages/Kids/0/Annots/0/Contents", note));
  probes.push_back(probe("/Root/Pages/Kids/0/Annots/0/Rect/3", Object::number(-0.25)));
  probes.push_back(probe("/Root/Pages/Kids/0/Contents", content));

  // The third page's content stream: only its dictionary changes, so its data is still in the
  // file when the save starts and must reach the update byte for byte, whatever its filter.
  auto node = kid(document, *root, 1);
  if (!node) return std::unexpected(std::move(node.error()));
  auto third_page = kid(document, *node, 1);
  if (!third_page) return std::unexpected(std::move(third_page.error()));
  TRY_CHANGE(cos::mutate(document, *third_page, {"Contents", "NumerelMark"}, kCreate,
                         put(Object::boolean(true))));
  probes.push_back(probe("/Root/Pages/Kids/1/Kids/1/Contents/NumerelMark", Object::boolean(true)));
  probes.push_back({"/Root/Pages/Kids/1/Kids/1/Contents/#data", std::nullopt});
  return probes;
}

platform::Result<std::vector<Probe>> make_second_changes(Document& document) {
  std::vector<Probe> probes;
  const Object title = bytes("Saved twice");
  TRY_CHANGE(set_in_trailer(document, {"Info", "Title"}, {}, title));
  probes.push_back(probe("/Info/Title", title));

  // The Numerel dictionary was new in the first update; now it is an old object that changes.
  TRY_CHANGE(set_in_trailer(document, {"Root", "PieceInfo", "Numerel", "Revision", "Number"},
                            kCreateIndirect, Object::number(2)));
  probes.push_back(probe("/Root/PieceInfo/Numerel/Revision/Number", Object::number(2)));

  auto root = page_tree(document);
  if (!root) return std::unexpected(std::move(root.error()));
  auto page = kid(document, *root, 0);
  if (!page) return std::unexpected(std::move(page.error()));
  TRY_CHANGE(cos::mutate(document, *page, {"Rotate"}, {}, put(Object::number(180))));
  probes.push_back(probe("/Root/Pages/Kids/0/Rotate", Object::number(180)));
  return probes;
}

#undef TRY_CHANGE

}  // namespace quirepdf::testing
