#pragma once
// Failures of the engine pool's pipes and processes.
#include <cstdint>
#include <cstring>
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

// The pool has no engine and none on its way: every start failed. No document is at fault,
// so the callers say it once rather than once per document.
class NoEngineException : public IoException {
 public:
  explicit NoEngineException(std::string message, std::string reason = {})
      : IoException(std::move(message), 0), reason_(std::move(reason)) {}
  // Why the last engine was lost; empty when not known.
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

}  // namespace numdesk

namespace wkx {

// "Failed to create pipe " and the socket file the engine was to connect to, with the cause.
class CreatePipeFailedException : public std::exception {
 public:
  explicit CreatePipeFailedException(const std::string& socketAndCause)
      : message_("Failed to create pipe " + socketAndCause) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// "Failed to create process ", the engine program's path and the system's words for the error
// number, which it keeps: the user can act on the program's path and the cause; the engine's
// arguments (an internal socket name) and the bare number would tell them nothing.
class CreateProcessFailedException : public std::exception {
 public:
  CreateProcessFailedException(const std::string& program, std::uint32_t code)
      : message_("Failed to create process " + program + ": " +
                 std::strerror(static_cast<int>(code))),
        code_(code) {}
  const char* what() const noexcept override { return message_.c_str(); }
  std::uint32_t code() const noexcept { return code_; }

 private:
  std::string message_;
  std::uint32_t code_;
};

}  // namespace wkx
