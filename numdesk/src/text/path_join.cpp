/*
 * Joins a folder and a name with one slash, for byte and UTF-16 paths alike, through one template.
 * Only the slashes where the two meet are looked at, so "a//" with "b" stays "a//b".
 */
#include "text/path_join.hpp"

namespace numdesk {
namespace {

template <typename Char>
std::basic_string<Char> Join(std::basic_string_view<Char> folder,
                             std::basic_string_view<Char> name) {
  if (name.empty()) return std::basic_string<Char>(folder);
  if (folder.empty()) return std::basic_string<Char>(name);
  std::basic_string<Char> joined(folder);
  const bool folder_slash = joined.ends_with(Char('/'));
  const bool name_slash = name.starts_with(Char('/'));
  // "a/" with "/b" drops one slash and gives "a/b".
  if (folder_slash && name_slash)
    name.remove_prefix(1);
  else if (!folder_slash && !name_slash)
    joined += Char('/');
  return joined += name;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) { return Join(folder, name); }

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  return Join(folder, name);
}

}  // namespace numdesk
