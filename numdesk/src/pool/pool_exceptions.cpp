#include "pool/pool_exceptions.hpp"

#include <system_error>

namespace numdesk {

IoException IoException::FromSystemError(int code) {
  return IoException(std::system_category().message(code), static_cast<std::uint32_t>(code));
}

IoException IoException::FromIoError(const platform::IoError& error) {
  if (const std::optional<int> code = error.os_code()) return FromSystemError(*code);
  return IoException(error.text(), 0);
}

}  // namespace numdesk
