/*
 * Builds the backup or copy name for an image from its stem, a hyphen, random characters and its
 * extension.
 */
#include "magick/added_name.hpp"

#include <algorithm>

namespace numerengine::magick {
namespace {

constexpr std::size_t kMostRandom = 10;

}  // namespace

std::string added_name(std::string_view name, quirepdf::cos::RandomGenerator& rng) {
  // The stem ends at the last dot, unless that dot starts the name.
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  // Room is what is left after the name and the hyphen. A 250-byte name leaves 4, giving 4 random
  // characters and exactly 255 bytes. Room is clamped to between 1 and 10.
  const std::size_t room = NAME_MAX > name.size() + 1 ? NAME_MAX - name.size() - 1 : 0;
  const std::string random =
      quirepdf::cos::random_string(rng, std::clamp<std::size_t>(room, 1, kMostRandom));
  std::string added(stem);
  // Only an empty name has an empty stem; it gets random characters alone, with no hyphen.
  if (!stem.empty()) added += '-';
  added += random;
  added += extension;
  return added;
}

}  // namespace numerengine::magick
