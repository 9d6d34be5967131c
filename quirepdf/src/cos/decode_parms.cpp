/*
 * Builds the filter parameters of a stream from its /DecodeParms entry: from_object follows
 * references to the dictionary, or takes null as the defaults, and from_dictionary then overwrites
 * each default whose entry reads as a 32-bit number. debug() formats the five fields for logs.
 */
#include "cos/decode_parms.hpp"

#include <fmt/format.h>

#include "cos/path_lookup.hpp"
#include "cos/reference_chain.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

void read_u32(ObjectResolver& resolver, const Dictionary& dictionary, std::string_view key,
              std::uint32_t& field) {
  // The field is written only when the lookup succeeds, so a missing or unreadable entry keeps the
  // value it had.
  if (auto value = lookup<std::uint32_t>(resolver, dictionary, ObjectPath{key})) field = *value;
}

}  // namespace

DecodeParms DecodeParms::from_dictionary(ObjectResolver& resolver, const Dictionary& dictionary) {
  DecodeParms parms;
  read_u32(resolver, dictionary, "Predictor", parms.predictor);
  read_u32(resolver, dictionary, "BitsPerComponent", parms.bits_per_component);
  read_u32(resolver, dictionary, "Columns", parms.columns);
  // EarlyChange defaults to 1 and any nonzero number means true: /EarlyChange 0 gives false,
  // /EarlyChange 2 gives true.
  std::uint32_t early_change = 1;
  read_u32(resolver, dictionary, "EarlyChange", early_change);
  parms.early_change = early_change != 0;
  read_u32(resolver, dictionary, "Colors", parms.colors);
  return parms;
}

platform::Result<DecodeParms> DecodeParms::from_object(ObjectResolver& resolver,
                                                       const Object& object) {
  // A fetched object that is a reference again is judged by the same rules; the chain guard
  // ends a loop of such references.
  ReferenceChain chain;
  Object fetched;
  const Object* current = &object;
  while (auto id = current->as_ref()) {
    if (auto followed = chain.follow(*id); !followed)
      return platform::fail(std::move(followed.error()));
    auto target = resolver.get_object(*id);
    if (!target) return platform::fail(std::move(target.error()));
    // The target is kept in fetched so current stays valid while the next reference is followed.
    fetched = std::move(*target);
    current = &fetched;
  }
  if (const Dictionary* dictionary = current->as_dictionary())
    return from_dictionary(resolver, *dictionary);
  // A null, direct or reached through references, yields the default parameters.
  if (current->is_null()) return DecodeParms{};
  std::string text =
      fmt::format("Expected a /DecodeParms dictionary, not {}", display_rendered(*current));
  LOG_WARN("quirepdf::cos::predictor", "{}", text);
  return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput, std::move(text)));
}

std::string DecodeParms::debug() const {
  return fmt::format(
      "DecodeParms {{ predictor: {}, bits_per_component: {}, colors: {}, columns: {}, "
      "early_change: {} }}",
      predictor, bits_per_component, colors, columns, early_change);
}

}  // namespace quirepdf::cos
