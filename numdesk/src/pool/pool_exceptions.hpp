#pragma once
// Failures of the engine pool's pipes and processes.
#include <cstdint>
#include <exception>
#include <string>

#include "platform/io_error.hpp"

namespace numdesk {

// A pipe that failed, an id that is not lent, or a reply that cannot be read.
class IoException : public std::exception {
 public:
  IoException(std::string message, std::uint32_t code)
      : message_(std::move(message)), code_(code) {}
  // The system's text for the error number.
  static IoException FromSystemError(int code);
  // The system's text when the error has a number, else the error's own text.
  static IoException FromIoError(const platform::IoError& error);

  const char* what() const noexcept override { return message_.c_str(); }
  std::uint32_t code() const noexcept { return code_; }

 private:
  std::string message_;
  std::uint32_t code_;
};

}  // namespace numdesk

namespace wkx {

// "Failed to create pipe " and the pipe's name.
class CreatePipeFailedException : public std::exception {
 public:
  explicit CreatePipeFailedException(const std::string& pipeName)
      : message_("Failed to create pipe " + pipeName) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// "Failed to create process " and the command line (the program's full path first), then the
// system's text for the error number, which it keeps.
class CreateProcessFailedException : public std::exception {
 public:
  CreateProcessFailedException(const std::string& commandLine, std::uint32_t code)
      : message_("Failed to create process " + commandLine + ": " +
                 platform::IoError::from_errno(static_cast<int>(code)).text()),
        code_(code) {}
  const char* what() const noexcept override { return message_.c_str(); }
  std::uint32_t code() const noexcept { return code_; }

 private:
  std::string message_;
  std::uint32_t code_;
};

}  // namespace wkx
