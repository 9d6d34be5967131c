#pragma once
// Folder and suffix of the run's paths, which use "/" between folders.
#include <string>
#include <string_view>

namespace numdesk {

// The part of `path` before its last "/"; empty when it has none.
std::u16string DirectoryOf(std::u16string_view path);
// The file name's extension: from its last "." to the end, dot included; empty without one.
std::u16string SuffixOf(std::u16string_view path);

}  // namespace numdesk
