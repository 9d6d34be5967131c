#include "errors/translate_engine_error.hpp"

#include <fmt/format.h>

#include "errors/engine_exceptions.hpp"
#include "errors/user_words.hpp"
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

// What the user can do about a refused read or write.
constexpr const char* kPermissionRemedy =
    "Check that you may read and write the file and its folder (its owner may have made it "
    "read-only), then try again.\r\n";
constexpr const char* kFullDiskRemedy = "Free some space on the disk, then try again.\r\n";

std::string WithLineEnd(std::string text) {
  if (!text.ends_with("\r\n")) text += "\r\n";
  return text;
}

// The note of a failed read or write, with the remedy of a full disk when it is one.
std::string IoNote(const std::string& note) {
  std::string text = UserWords(note);
  if (text.empty()) return "The engine could not read or write a file.\r\n";
  if (note.find("No space left on device") != std::string::npos) text += kFullDiskRemedy;
  return text;
}

}  // namespace

std::string MessageWithNote(const std::string& text, const numerel::Error& error) {
  const auto found = error.notes().find("message");
  if (found == error.notes().end()) return text;
  const std::string words = UserWords(found->second);
  return words.empty() ? text : text + "\r\n" + words;
}

void translateEngineError(const numerel::ResponseWrapper& reply) {
  if (reply.response_case() != numerel::ResponseWrapper::kError) return;
  const numerel::Error error = reply.error();
  switch (error.error_code()) {
    case numerel::Corrupt: throw Cos::ParseError(MessageWithNote("The file is corrupt.", error));
    case numerel::Encrypted: throw FileEncryptedException();
    case numerel::Permission: {
      const std::string text = MessageWithNote(
          "The operating system denied you permission to read or write the file.", error);
      // A refusal of the system's own; a FIFO or a folder in the list is no file to write.
      const auto note = error.notes().find("message");
      const bool by_system =
          note == error.notes().end() || note->second.find(" (os error ") != std::string::npos;
      throw PermissionDeniedException(by_system ? WithLineEnd(text) + kPermissionRemedy : text);
    }
    case numerel::NotFound: throw Cos::ParseError("The file was not found.");
    case numerel::Internal: throw InternalErrorException(MessageWithNote("Internal error.", error));
    case numerel::Device: throw DeviceErrorException();
    case numerel::UnknownFileFormat:
      throw Cos::ParseError(
          MessageWithNote("The file format is not understood by this program.", error));
    case numerel::NoSuchUri: throw InternalErrorException("Bad uri: " + RequiredNote(error, "uri"));
    case numerel::Unimplemented:
      throw InternalErrorException("Unimplemented feature: " + RequiredNote(error, "feature"));
    case numerel::BadRequest: {
      // The engine explains why it refused the request in a sentence of its own.
      const std::string explanation = UserWords(RequiredNote(error, "explanation"));
      throw InternalErrorException(explanation.empty() ? "The engine refused the request."
                                                       : explanation);
    }
    case numerel::NoUndoHistory: throw TiffHistoryException("The file has no stamp to undo.");
    case numerel::NoPendingSave: throw InternalErrorException("No pending save.");
    case numerel::OtherIoError:
      throw InternalErrorException(IoNote(RequiredNote(error, "message")));
    default:
      // A newer engine's code: still a failure, which must not read as a reply.
      throw InternalErrorException(MessageWithNote(
          fmt::format("Unknown error code {}.", static_cast<int>(error.error_code())), error));
  }
}

}  // namespace numdesk
