#pragma once
// The desktop's conversions between UTF-8 byte strings and UTF-16 text. Unlike the lossless
// path mapping of platform/utf8.hpp, these are for text: every ill-formed UTF-8 sequence and
// every unpaired surrogate becomes U+FFFD. The lengths are the views' own; NULs are text too.
#include <string>
#include <string_view>

namespace numdesk {

std::u16string Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::u16string_view units);

}  // namespace numdesk
