#pragma once
// The exceptions that tell the desktop's callers how an engine's request failed. Each returns
// its message from what(); the messages are narrow UTF-8 texts.
#include <exception>
#include <string>

namespace numdesk {

class WhatException : public std::exception {
 public:
  explicit WhatException(const char* message) : message_(message) {}
  explicit WhatException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class PermissionDeniedException : public WhatException {
 public:
  explicit PermissionDeniedException(std::string message) : WhatException(std::move(message)) {}
};

class InternalErrorException : public WhatException {
 public:
  explicit InternalErrorException(const char* message) : WhatException(message) {}
  explicit InternalErrorException(std::string message) : WhatException(std::move(message)) {}
};

// The document has no stamp that could be undone.
class TiffHistoryException : public std::exception {
 public:
  explicit TiffHistoryException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class DeviceErrorException : public std::exception {
 public:
  const char* what() const noexcept override;
};

class FileEncryptedException : public std::exception {
 public:
  const char* what() const noexcept override;
};

}  // namespace numdesk
