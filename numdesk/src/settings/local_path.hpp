#pragma once
// Paths as the desktop holds them (UTF-16 text, each byte that is not UTF-8 as a lone surrogate,
// platform/utf8.hpp) and as the system takes them (bytes), without loss either way.
#include <QString>

#include <filesystem>
#include <string>

namespace numdesk {

std::filesystem::path LocalPath(const QString& path);
QString PathText(const std::filesystem::path& path);
// A path held as UTF-16 units already, as text to show.
inline QString PathText(const std::u16string& path) { return QString::fromStdU16String(path); }
// The part of `path` after its last "/"; the whole path when it has none.
QString FileNameOf(const QString& path);

}  // namespace numdesk
