#pragma once
// Every failure of the engine becomes one Error for the desktop: these translate the errors
// of the operating system, of the PDF library and of whole error chains.
#include "cos/pdf_error.hpp"
#include "platform/error_chain.hpp"
#include "platform/io_error.hpp"
#include "server/error.hpp"

namespace numerlib::server {

// NotFound, Permission, Corrupt (invalid input or data) or OtherIoError by the error's kind,
// with the note "message" holding the error's text. Logs the translation at Debug level.
Error from_io_error(platform::IoError error);

// Encrypted; Unimplemented with the note "feature"; Corrupt for the other variants.
Error from_pdf_error(quirepdf::cos::PdfError error);

// The Error chosen by the root cause's type (a PdfError, an Error as it is, an I/O error, else
// Internal), with the note "message" set to every cause's text, outermost first, each followed
// by "\r\n". That text is also logged at Error level.
Error from_error_chain(platform::ErrorChain chain);

}  // namespace numerlib::server
