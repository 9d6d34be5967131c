/*
 * IoError carries a kind, an optional errno value and a message, and renders itself in two ways:
 * text for people and debug for logs. from_errno and last_os_error classify an errno through
 * kind_of_errno and keep the number. The other constructors carry only a kind and a message.
 * describe and kind_name give each kind a fallback phrase and its identifier.
 */
#include "platform/io_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform {

std::string_view describe(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "entity not found";
    case IoErrorKind::PermissionDenied: return "permission denied";
    case IoErrorKind::ConnectionRefused: return "connection refused";
    case IoErrorKind::ConnectionReset: return "connection reset";
    case IoErrorKind::BrokenPipe: return "broken pipe";
    case IoErrorKind::AlreadyExists: return "entity already exists";
    case IoErrorKind::WouldBlock: return "operation would block";
    case IoErrorKind::InvalidInput: return "invalid input parameter";
    case IoErrorKind::InvalidData: return "invalid data";
    case IoErrorKind::TimedOut: return "timed out";
    case IoErrorKind::WriteZero: return "write zero";
    case IoErrorKind::Interrupted: return "operation interrupted";
    case IoErrorKind::Unsupported: return "unsupported";
    case IoErrorKind::UnexpectedEof: return "unexpected end of file";
    case IoErrorKind::OutOfMemory: return "out of memory";
    case IoErrorKind::Other: return "other error";
  }
  // Reached only for a value outside the listed kinds, such as one cast from an integer.
  return "other error";
}

std::string_view kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::ConnectionRefused: return "ConnectionRefused";
    case IoErrorKind::ConnectionReset: return "ConnectionReset";
    case IoErrorKind::BrokenPipe: return "BrokenPipe";
    case IoErrorKind::AlreadyExists: return "AlreadyExists";
    case IoErrorKind::WouldBlock: return "WouldBlock";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::TimedOut: return "TimedOut";
    case IoErrorKind::WriteZero: return "WriteZero";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::Unsupported: return "Unsupported";
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::OutOfMemory: return "OutOfMemory";
    case IoErrorKind::Other: return "Other";
  }
  return "Other";
}

IoErrorKind kind_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR: return IoErrorKind::NotFound;
    // EBADF arises from writing a descriptor opened read-only: the file may not be written.
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF: return IoErrorKind::PermissionDenied;
    case EINVAL: return IoErrorKind::InvalidInput;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case ECONNREFUSED: return IoErrorKind::ConnectionRefused;
    case ECONNRESET: return IoErrorKind::ConnectionReset;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EAGAIN: return IoErrorKind::WouldBlock;
    case ETIMEDOUT: return IoErrorKind::TimedOut;
    case EINTR: return IoErrorKind::Interrupted;
    case ENOSYS:
    case EOPNOTSUPP: return IoErrorKind::Unsupported;
    case ENOMEM: return IoErrorKind::OutOfMemory;
    // Any errno not listed, such as ENOSPC, becomes Other, while the stored code keeps the exact
    // number.
    default: return IoErrorKind::Other;
  }
}

IoError::IoError(IoErrorKind kind, std::string message)
    : kind_(kind), message_(std::move(message)) {}

IoError IoError::from_errno(int error_number) {
  IoError error(kind_of_errno(error_number));
  error.os_code_ = error_number;
  return error;
}

// errno is read at once, so this must be called right after the failing call, before anything else
// can change errno.
IoError IoError::last_os_error() { return from_errno(errno); }

IoError IoError::invalid_data(std::string message) {
  return IoError(IoErrorKind::InvalidData, std::move(message));
}

IoError IoError::invalid_input(std::string message) {
  return IoError(IoErrorKind::InvalidInput, std::move(message));
}

std::string IoError::text() const {
  // An errno takes precedence over any message: from_errno(ENOENT) gives the strerror phrase
  // followed by (os error 2).
  if (os_code_) return fmt::format("{} (os error {})", std::strerror(*os_code_), *os_code_);
  // An empty message counts as none and falls back to the kind's fixed phrase.
  if (!message_.empty()) return message_;
  return std::string(describe(kind_));
}

std::string IoError::debug() const {
  // The doubled braces are fmt escapes for literal braces, giving for example Os { code: 2, kind:
  // NotFound, message: "..." }.
  if (os_code_)
    return fmt::format("Os {{ code: {}, kind: {}, message: \"{}\" }}", *os_code_, kind_name(kind_),
                       std::strerror(*os_code_));
  if (!message_.empty())
    return fmt::format("Custom {{ kind: {}, error: \"{}\" }}", kind_name(kind_), message_);
  // With neither a code nor a message the output is only the kind, as in Kind(WouldBlock).
  return fmt::format("Kind({})", kind_name(kind_));
}

}  // namespace platform
