#include "text/wide_text.hpp"

#include "platform/utf8.hpp"

namespace numdesk {

// Once every ill-formed subpart is U+FFFD, the path mapping has no byte left to keep apart.
std::u16string Utf8ToWide(std::string_view bytes) {
  return platform::bytes_to_utf16(platform::utf8_lossy(bytes));
}

std::string WideToUtf8(std::u16string_view units) { return platform::utf16_to_bytes_lossy(units); }

}  // namespace numdesk
