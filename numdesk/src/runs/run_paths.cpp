#include "runs/run_paths.hpp"

namespace numdesk {

std::u16string DirectoryOf(std::u16string_view path) {
  const auto slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  if (name.empty()) return std::u16string(folder);
  if (folder.empty()) return std::u16string(name);
  std::u16string joined(folder);
  const bool folder_slash = joined.ends_with(u'/');
  const bool name_slash = name.starts_with(u'/');
  if (folder_slash && name_slash)
    name.remove_prefix(1);
  else if (!folder_slash && !name_slash)
    joined += u'/';
  return joined += name;
}

std::u16string SuffixOf(std::u16string_view path) {
  const auto dot = path.rfind(u'.');
  // A dot in a folder's name would carry the rest of the path into the new name.
  const auto slash = path.rfind(u'/');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && slash > dot))
    return {};
  return std::u16string(path.substr(dot));
}

}  // namespace numdesk
