#pragma once
// Paths as the desktop holds them (UTF-16 text, each byte that is not UTF-8 as a lone surrogate,
// platform/utf8.hpp) and as the system takes them (bytes), without loss either way.
#include <QString>

#include <filesystem>

namespace numdesk {

std::filesystem::path LocalPath(const QString& path);
QString PathText(const std::filesystem::path& path);

}  // namespace numdesk
