#include "checker/failed_file_question.hpp"

#include <string>

#include "errors/engine_exceptions.hpp"
#include "progress/progress_reporter.hpp"
#include "vitrel/errors.hpp"

namespace numdesk {
namespace {

constexpr int kEncryptedText = 61220;  // "%s is encrypted and cannot be modified."
// "%s is not a valid PDF, TIFF or JPEG document.", then the engine's own reason.
constexpr int kNotADocumentText = 136;
constexpr int kFileErrorText = 134;  // "%s\r\nError: %hs"

}  // namespace

bool AskAboutFailedFile(ProgressReporter& reporter, const std::exception& error,
                        const QString& file) {
  if (dynamic_cast<const FileEncryptedException*>(&error) != nullptr)
    return reporter.Ask(kEncryptedText, {file});
  if (dynamic_cast<const Cos::ParseError*>(&error) != nullptr)
    return reporter.Ask(kNotADocumentText, {file, std::string(error.what())});
  return reporter.Ask(kFileErrorText, {file, std::string(error.what())});
}

}  // namespace numdesk
