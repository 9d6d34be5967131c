/*
 * Turns any failure into one Error. I/O errors map by kind and PDF errors by variant. A whole
 * chain is mapped by its root cause's type, and every cause's text is written into the "message"
 * note and logged. A type mismatch at the root is reworded with plain_expected and plain_found, so
 * the user reads what the file should hold rather than a library type name.
 */
#include "server/error_translation.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/log.hpp"
#include "platform/overloaded.hpp"

namespace numerlib::server {
namespace {

constexpr const char* kTarget = "numerlib::server::error";
constexpr const char* kMessageKey = "message";

// InvalidInput and InvalidData both become Corrupt. Every kind not listed becomes OtherIoError.
numerel::ErrorCode code_of_kind(platform::IoErrorKind kind) {
  switch (kind) {
    case platform::IoErrorKind::NotFound: return numerel::NotFound;
    case platform::IoErrorKind::PermissionDenied: return numerel::Permission;
    case platform::IoErrorKind::InvalidInput:
    case platform::IoErrorKind::InvalidData: return numerel::Corrupt;
    default: return numerel::OtherIoError;
  }
}

// What the library's type names stand for, in the words a user reads.
std::string_view plain_expected(std::string_view type) {
  // Exact names are checked before suffixes. Any type ending in "Array" reads "an array", and an
  // unmatched type reads "another kind of value".
  if (type == "u32" || type == "u64") return "a whole number";
  if (type == "f64" || type == "number") return "a number";
  if (type == "Matrix") return "a matrix of six numbers";
  if (type == "Rectangle") return "a rectangle of four numbers";
  if (type.ends_with("Dictionary")) return "a dictionary";
  if (type.ends_with("Array")) return "an array";
  if (type.ends_with("string")) return "a string";
  return "another kind of value";
}

// Any kind not listed falls through to "a string".
std::string_view plain_found(std::string_view kind) {
  if (kind == "null") return "nothing";
  if (kind == "/name") return "a name";
  if (kind == "bool") return "true or false";
  if (kind == "indirect reference") return "a reference to an object that cannot be read";
  if (kind == "array") return "an array";
  if (kind == "dictionary") return "a dictionary";
  if (kind == "stream") return "a stream";
  if (kind == "number") return "a number";
  return "a string";
}

// A cause as the user reads it: a type mismatch names no type of ours, only what the file
// should hold and what it holds.
std::string cause_text(const platform::ErrorChain& chain, const std::string& cause,
                       bool is_root) {
  // Only the root cause is reworded. For example, an expected "u32" where "/name" was found gives
  // "The file is damaged: where it should hold a whole number, it holds a name." Outer causes keep
  // their own text.
  const auto* pdf = is_root ? chain.find<quirepdf::cos::PdfError>() : nullptr;
  const auto* mismatch =
      pdf != nullptr ? pdf->get_if<quirepdf::cos::PdfError::TypeMismatch>() : nullptr;
  if (mismatch == nullptr) return cause;
  return fmt::format("The file is damaged: where it should hold {}, it holds {}.",
                     plain_expected(mismatch->expected), plain_found(mismatch->found));
}

// The chain's causes, outermost first, each ended by "\r\n" (the last one too).
std::string chain_text(const platform::ErrorChain& chain) {
  std::string text;
  const std::vector<std::string> causes = chain.causes();
  for (std::size_t i = 0; i < causes.size(); ++i) {
    // The last cause in the list is treated as the root.
    text += cause_text(chain, causes[i], i + 1 == causes.size());
    text += "\r\n";
  }
  return text;
}

// PdfError is checked first, then Error, then IoError; the matching cause is moved out of the
// chain. A root of any other type gives Internal.
Error error_of_root_cause(platform::ErrorChain chain) {
  if (chain.holds<quirepdf::cos::PdfError>())
    return from_pdf_error(*std::move(chain).take<quirepdf::cos::PdfError>());
  if (chain.holds<Error>()) return *std::move(chain).take<Error>();
  if (chain.holds<platform::IoError>())
    return from_io_error(*std::move(chain).take<platform::IoError>());
  return Error::from_code(numerel::Internal);
}

}  // namespace

Error from_io_error(platform::IoError error) {
  Error translated = Error::with_note(code_of_kind(error.kind()), kMessageKey, error.text());
  LOG_DEBUG(kTarget, "Translated io::Error {} to Error {}.", error.debug(), translated.debug());
  return translated;
}

Error from_pdf_error(quirepdf::cos::PdfError error) {
  using quirepdf::cos::PdfError;
  // std::visit with Overloaded needs one handler per variant; TypeMismatch and BadNameTree both
  // map to Corrupt.
  return std::visit(
      platform::Overloaded{
          [](const PdfError::Encrypted&) { return Error::from_code(numerel::Encrypted); },
          [](const PdfError::Unimplemented& u) {
            return Error::with_note(numerel::Unimplemented, "feature", u.feature);
          },
          [](const PdfError::TypeMismatch&) { return Error::from_code(numerel::Corrupt); },
          [](const PdfError::BadNameTree&) { return Error::from_code(numerel::Corrupt); },
      },
      error.value());
}

Error from_error_chain(platform::ErrorChain chain) {
  // The text is built before the chain is moved into error_of_root_cause, which consumes it.
  std::string text = chain_text(chain);
  LOG_ERROR(kTarget, "{}", text);
  Error error = error_of_root_cause(std::move(chain));
  (*error.message().mutable_notes())[kMessageKey] = std::move(text);
  return error;
}

}  // namespace numerlib::server
