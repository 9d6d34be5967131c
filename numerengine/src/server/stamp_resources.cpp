/*
 * Gives a page a resource entry that names the stamp font. When a dodge matrix is given and the
 * page's resources hold patterns, a copy of those resources is made, each pattern's /Matrix in it
 * is composed with the dodge, and the font entry is added to the copy. The copy is stored as a new
 * object that the page's /Resources then points to, which leaves the original resources untouched.
 * In every other case the font entry is written into the page's resources through
 * mutate_page_attribute.
 */
#include "server/stamp_resources.hpp"

#include <optional>

#include "cos/mutate.hpp"
#include "pdf/page_attributes.hpp"
#include "server/resolved_object.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;
using cos::literals::operator""_n;

// Pattern dictionaries and pattern streams are both reached, since a stream carries its dictionary
// inside it; any other object yields null.
cos::Dictionary* dictionary_of(cos::Object& object) {
  if (cos::Dictionary* dictionary = object.as_dictionary()) return dictionary;
  if (cos::Stream* stream = object.as_stream()) return &stream->dictionary;
  return nullptr;
}

platform::Result<void> add_font_entry(cos::Document& document, cos::Object& resources,
                                      const cos::Name& resource, cos::Id font) {
  // A page without resources gets an empty dictionary first, so the /Font path can be created
  // under it.
  if (resources.is_null()) resources = cos::Object(cos::Dictionary{});
  return cos::mutate(document, resources, cos::ObjectPath{"Font", resource.as_bytes()},
                     {.create = true, .keep_first = true},
                     [&](cos::Document&, cos::Object& entry) -> platform::Result<void> {
                       entry = cos::Object(font);
                       return {};
                     });
}

// A copy of the pattern whose /Matrix is composed with the dodge, stored as a new object.
platform::Result<cos::Object> moved_pattern(cos::Document& document, const cos::Object& entry,
                                            const pdf::Matrix& dodge) {
  // An indirect pattern resolves to a copy, so rewriting its /Matrix below leaves the original
  // object unchanged.
  auto pattern = resolved_object(document, entry);
  if (!pattern) return pattern;
  cos::Dictionary* dictionary = dictionary_of(*pattern);
  if (dictionary == nullptr) return entry;  // no pattern: nothing to move

  // A missing or null /Matrix counts as the identity, so the stored matrix is the identity
  // composed with the dodge.
  pdf::Matrix matrix = pdf::Matrix::identity();
  if (const cos::Object* current = dictionary->get("Matrix");
      current != nullptr && !current->is_null()) {
    auto read = pdf::Matrix::from_object(*current, document);
    if (!read) return platform::fail(std::move(read.error()));
    matrix = *read;
  }
  dictionary->insert("Matrix"_n, pdf::Matrix::multiply(matrix, dodge).to_object());
  // Each moved pattern becomes a new indirect object, even when its entry was direct.
  return cos::Object(cos::Id{document.add_object(std::move(*pattern)), 0});
}

// The page's resources with moved copies of their patterns, or nothing when they have none.
platform::Result<std::optional<cos::Dictionary>> resources_with_moved_patterns(
    cos::Document& document, const pdf::PageStack& stack, const pdf::Matrix& dodge) {
  auto entry = pdf::lookup_page_key(document, stack, "Resources");
  if (!entry) return platform::fail(std::move(entry.error()));
  auto resources = resolved_object(document, *entry);
  if (!resources) return platform::fail(std::move(resources.error()));
  const cos::Dictionary* dictionary = resources->as_dictionary();
  // Resources that are not a dictionary leave nothing to copy, and the caller takes the ordinary
  // path.
  if (dictionary == nullptr) return std::nullopt;

  auto patterns = cos::lookup<cos::Object>(document, *dictionary, {"Pattern"});
  if (!patterns) return platform::fail(std::move(patterns.error()));
  auto pattern_dictionary = resolved_object(document, *patterns);
  if (!pattern_dictionary) return platform::fail(std::move(pattern_dictionary.error()));
  const cos::Dictionary* named = pattern_dictionary->as_dictionary();
  // With no /Pattern dictionary, or an empty one, the page needs no private copy.
  if (named == nullptr || named->empty()) return std::nullopt;

  cos::Dictionary moved;
  // Every named entry is passed along; entries that are neither dictionaries nor streams come back
  // as they were, through moved_pattern's early return.
  for (const auto& [name, pattern] : *named) {
    auto copy = moved_pattern(document, pattern, dodge);
    if (!copy) return platform::fail(std::move(copy.error()));
    moved.insert(name, std::move(*copy));
  }
  // The copy keeps every other resource and replaces only /Pattern with the moved set.
  cos::Dictionary own = *dictionary;
  own.insert("Pattern"_n, cos::Object(std::move(moved)));
  return own;
}

}  // namespace

platform::Result<void> add_stamp_resources(cos::Document& document, pdf::PageStack& stack,
                                           const cos::Name& resource, cos::Id font,
                                           const pdf::Matrix* dodge) {
  // Without a dodge, the patterns are left as they are.
  if (dodge != nullptr) {
    auto own = resources_with_moved_patterns(document, stack, *dodge);
    if (!own) return platform::fail(std::move(own.error()));
    // The optional holds a dictionary only when there were patterns to move; otherwise control
    // falls through to the shared path.
    if (*own) {
      cos::Object resources(std::move(**own));
      if (auto added = add_font_entry(document, resources, resource, font); !added) return added;
      // Set on the last dictionary of the stack, so it replaces any /Resources entry that
      // dictionary had.
      stack.back().insert("Resources"_n,
                          cos::Object(cos::Id{document.add_object(std::move(resources)), 0}));
      return {};
    }
  }
  // The font entry goes into the page's resources, which are created when absent and made
  // indirect.
  return pdf::mutate_page_attribute(document, stack, {"Resources"},
                                    {.create = true, .keep_first = true, .make_indirect = true},
                                    [&](cos::Document& d, cos::Object& resources) {
                                      return add_font_entry(d, resources, resource, font);
                                    });
}

}  // namespace numerengine::server
