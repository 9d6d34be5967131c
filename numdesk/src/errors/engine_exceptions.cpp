/*
 * Fixed messages for two exceptions that carry no text of their own; each what() returns a string
 * literal.
 */
#include "errors/engine_exceptions.hpp"

namespace numdesk {

const char* DeviceErrorException::what() const noexcept {
  return "There was a problem reading from or writing to the device.";
}

const char* FileEncryptedException::what() const noexcept {
  return "The file is encrypted and cannot be modified.";
}

}  // namespace numdesk
