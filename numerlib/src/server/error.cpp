/*
 * Builds the engine's Error values from a code and, where needed, one note stored under a key in
 * the message's notes map. The named helpers fix both the code and the key. text and debug render
 * the held message in the text form and the debug form.
 */
#include "server/error.hpp"

#include "server/debug_form.hpp"
#include "server/text_form.hpp"

namespace numerlib::server {

Error Error::from_code(numerel::ErrorCode code) {
  numerel::Error message;
  message.set_error_code(code);
  return Error(std::move(message));
}

Error Error::with_note(numerel::ErrorCode code, std::string_view key, std::string value) {
  Error error = from_code(code);
  (*error.message_.mutable_notes())[std::string(key)] = std::move(value);
  return error;
}

Error Error::no_such_uri(std::string uri) {
  return with_note(numerel::NoSuchUri, "uri", std::move(uri));
}

Error Error::bad_request(std::string explanation) {
  return with_note(numerel::BadRequest, "explanation", std::move(explanation));
}

std::string Error::text() const { return text_form(message_); }

std::string Error::debug() const { return debug_form(message_); }

}  // namespace numerlib::server
