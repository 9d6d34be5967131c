/*
 * Maps paths between Qt text and filesystem bytes through the platform's UTF-16 conversions.
 */
#include "settings/local_path.hpp"

#include "platform/utf8.hpp"

namespace numdesk {

std::filesystem::path LocalPath(const QString& path) {
  return platform::utf16_to_bytes(path.toStdU16String());
}

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdU16String(platform::bytes_to_utf16(path.native()));
}

// Without "/" lastIndexOf gives -1, so mid(0) returns the whole path.
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

}  // namespace numdesk
