#include "runs/run_paths.hpp"

namespace numdesk {

std::u16string DirectoryOf(std::u16string_view path) {
  const auto slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash));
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
