/*
 * Builds an IoException from an OS error number or a platform IoError, keeping the number as its
 * code.
 */
#include "pool/pool_exceptions.hpp"

#include <system_error>

#include "platform/io_error_user_text.hpp"

namespace numdesk {

IoException IoException::FromSystemError(int code) {
  return IoException(std::system_category().message(code), static_cast<std::uint32_t>(code));
}

IoException IoException::FromIoError(const platform::IoError& error) {
  // An IoError without an OS number gets code 0.
  return IoException(platform::user_text(error),
                     static_cast<std::uint32_t>(error.os_code().value_or(0)));
}

}  // namespace numdesk
