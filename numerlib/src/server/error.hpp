#pragma once
// The protocol's Error message as an error value of the engine: it has a display text and a
// debug form, so it can be the root cause of a platform::ErrorChain, and a handler can choose
// the code that reaches the desktop by failing with one.
#include <string>
#include <string_view>

#include "server/numerel.pb.h"

namespace numerlib::server {

class Error {
 public:
  explicit Error(numerel::Error message) : message_(std::move(message)) {}

  // An error with the code and no notes.
  static Error from_code(numerel::ErrorCode code);
  // An error with the code and exactly one note.
  static Error with_note(numerel::ErrorCode code, std::string_view key, std::string value);
  // NoSuchUri with the note "uri": the request's uri as it came.
  static Error no_such_uri(std::string uri);
  // BadRequest with the note "explanation": why the request is refused.
  static Error bad_request(std::string explanation);

  numerel::ErrorCode code() const { return message_.error_code(); }
  const numerel::Error& message() const& { return message_; }
  numerel::Error& message() & { return message_; }
  numerel::Error message() && { return std::move(message_); }

  // The message's text form ("error_code: UnknownFileFormat"; empty for Corrupt without notes).
  std::string text() const;
  std::string debug() const;

 private:
  numerel::Error message_;
};

}  // namespace numerlib::server
