/*
 * Converts between QString and UTF-8 by way of the std::u16string conversions in
 * text/wide_text.hpp.
 */
#include "resources/utf8_text.hpp"

#include "text/wide_text.hpp"

namespace numdesk {

QString TextFromUtf8(std::string_view utf8) { return QString::fromStdU16String(Utf8ToWide(utf8)); }

std::string Utf8FromText(const QString& text) { return WideToUtf8(text.toStdU16String()); }

}  // namespace numdesk
