#include "errors/translate_engine_error.hpp"

#include <fmt/format.h>

#include "errors/engine_exceptions.hpp"
#include "vitrel/errors.hpp"

namespace numdesk {
namespace {

// A note that the engine always sends with the error's code; a reply without it is malformed.
const std::string& RequiredNote(const numerel::Error& error, const std::string& key) {
  const auto found = error.notes().find(key);
  if (found == error.notes().end())
    throw InternalErrorException(fmt::format("The engine's error {} came without its note \"{}\".",
                                             numerel::ErrorCode_Name(error.error_code()), key));
  return found->second;
}

}  // namespace

std::string MessageWithNote(const std::string& text, const numerel::Error& error) {
  const auto found = error.notes().find("message");
  if (found == error.notes().end()) return text;
  return text + "\r\n" + found->second;
}

void translateEngineError(const numerel::ResponseWrapper& reply) {
  if (reply.response_case() != numerel::ResponseWrapper::kError) return;
  const numerel::Error error = reply.error();
  switch (error.error_code()) {
    case numerel::Corrupt: throw Cos::ParseError(MessageWithNote("The file is corrupt.", error));
    case numerel::Encrypted: throw FileEncryptedException();
    case numerel::Permission:
      throw PermissionDeniedException(MessageWithNote(
          "The operating system denied you permission to read or write the file.", error));
    case numerel::NotFound: throw Cos::ParseError("The file was not found.");
    case numerel::Internal: throw InternalErrorException(MessageWithNote("Internal error.", error));
    case numerel::Device: throw DeviceErrorException();
    case numerel::UnknownFileFormat:
      throw Cos::ParseError(
          MessageWithNote("The file format is not understood by this program.", error));
    case numerel::NoSuchUri: throw InternalErrorException("Bad uri: " + RequiredNote(error, "uri"));
    case numerel::Unimplemented:
      throw InternalErrorException("Unimplemented feature: " + RequiredNote(error, "feature"));
    case numerel::BadRequest:
      throw InternalErrorException("Bad request: " + RequiredNote(error, "explanation"));
    case numerel::NoUndoHistory: throw TiffHistoryException("The file has no stamp to undo.");
    case numerel::NoPendingSave: throw InternalErrorException("No pending save.");
    case numerel::OtherIoError: throw InternalErrorException(RequiredNote(error, "message"));
    default:
      // A newer engine's code: still a failure, which must not read as a reply.
      throw InternalErrorException(MessageWithNote(
          fmt::format("Unknown error code {}.", static_cast<int>(error.error_code())), error));
  }
}

}  // namespace numdesk
