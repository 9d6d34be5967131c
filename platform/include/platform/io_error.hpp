#pragma once
// An operating-system I/O error: a kind, and either an errno value or a text of our own.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class IoErrorKind {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  Other,
};

// The kind's short description ("entity not found", "invalid data", ...).
std::string_view describe(IoErrorKind kind);
// The kind's name as written in code ("NotFound").
std::string_view kind_name(IoErrorKind kind);

class IoError {
 public:
  // An error with a kind and a text of our own; an empty text shows the kind's description.
  IoError(IoErrorKind kind, std::string message = {});
  // An error reported by the system: the kind follows from the number.
  static IoError from_errno(int error_number);
  // The error of the last failed system call.
  static IoError last_os_error();
  // Errors of kind InvalidData and InvalidInput, as the constructor makes them.
  static IoError invalid_data(std::string message = {});
  static IoError invalid_input(std::string message = {});

  IoErrorKind kind() const { return kind_; }
  std::optional<int> os_code() const { return os_code_; }
  // Display text: "strerror (os error N)" for system errors, else the message or description.
  std::string text() const;
  std::string debug() const;

 private:
  IoErrorKind kind_;
  std::string message_;
  std::optional<int> os_code_;
};

// The kind of an errno value.
IoErrorKind kind_of_errno(int error_number);

}  // namespace platform
