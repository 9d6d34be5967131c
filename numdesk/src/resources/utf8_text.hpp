#pragma once
// UTF-8 as the desktop's text and back: error texts, stored settings and patterns, engine
// replies. The conversions of text/wide_text.hpp, so every ill-formed UTF-8 sequence and every
// unpaired surrogate becomes U+FFFD. Paths keep their bytes instead: settings/local_path.hpp.
#include <QString>

#include <string>
#include <string_view>

namespace numdesk {

QString TextFromUtf8(std::string_view utf8);
std::string Utf8FromText(const QString& text);

}  // namespace numdesk
