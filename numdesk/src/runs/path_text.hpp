#pragma once
// The run's UTF-16 paths as the texts of its log lines.
#include <QString>

#include <string_view>

namespace numdesk {

inline QString PathText(std::u16string_view path) {
  return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace numdesk
