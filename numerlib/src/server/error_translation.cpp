#include "server/error_translation.hpp"

#include <string>
#include <utility>
#include <variant>

#include "platform/log.hpp"
#include "platform/overloaded.hpp"

namespace numerlib::server {
namespace {

constexpr const char* kTarget = "numerlib::server::error";
constexpr const char* kMessageKey = "message";

numerel::ErrorCode code_of_kind(platform::IoErrorKind kind) {
  switch (kind) {
    case platform::IoErrorKind::NotFound: return numerel::NotFound;
    case platform::IoErrorKind::PermissionDenied: return numerel::Permission;
    case platform::IoErrorKind::InvalidInput:
    case platform::IoErrorKind::InvalidData: return numerel::Corrupt;
    default: return numerel::OtherIoError;
  }
}

// The chain's causes, outermost first, each ended by "\r\n" (the last one too).
std::string chain_text(const platform::ErrorChain& chain) {
  std::string text;
  for (const std::string& cause : chain.causes()) {
    text += cause;
    text += "\r\n";
  }
  return text;
}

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
  std::string text = chain_text(chain);
  LOG_ERROR(kTarget, "{}", text);
  Error error = error_of_root_cause(std::move(chain));
  (*error.message().mutable_notes())[kMessageKey] = std::move(text);
  return error;
}

}  // namespace numerlib::server
