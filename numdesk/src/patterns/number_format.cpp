#include "patterns/number_format.hpp"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace numdesk {

void WriteZeroPadded(std::ostream& out, NumberFormat format) {
  std::array<char, 24> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), format.value);
  std::string_view digits(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  if (format.value < 0) {
    out.put('-');
    digits.remove_prefix(1);
  }
  const auto length = static_cast<std::int64_t>(digits.size()) + (format.value < 0 ? 1 : 0);
  if (format.width > length) {
    const std::string zeros(static_cast<std::size_t>(format.width - length), '0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  out.write(digits.data(), static_cast<std::streamsize>(digits.size()));
}

}  // namespace numdesk
