#include "checker/failed_file_question.hpp"

#include <string>

#include "errors/engine_exceptions.hpp"
#include "progress/progress_reporter.hpp"
#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"
#include "vitrel/errors.hpp"

namespace numdesk {
namespace {

constexpr int kEncryptedText = 61220;  // "%s is encrypted and cannot be modified."
// "%s is not a valid PDF, TIFF or JPEG document.", then the engine's own reason.
constexpr int kNotADocumentText = 136;
constexpr int kFileErrorText = 134;  // "%s\r\nError: %hs"
constexpr int kAnswersText = 145;    // "Continue skips this file ..."

QString Question(const std::exception& error, const QString& file) {
  if (dynamic_cast<const FileEncryptedException*>(&error) != nullptr)
    return FormatResourceString(kEncryptedText, {file});
  if (dynamic_cast<const Cos::ParseError*>(&error) != nullptr)
    return FormatResourceString(kNotADocumentText, {file, std::string(error.what())});
  return FormatResourceString(kFileErrorText, {file, std::string(error.what())});
}

}  // namespace

// The engines' reasons end with a line break of their own; the answers follow one empty line.
bool AskAboutFailedFile(ProgressReporter& reporter, const std::exception& error,
                        const QString& file) {
  QString question = Question(error, file);
  while (question.endsWith(u'\n') || question.endsWith(u'\r')) question.chop(1);
  return reporter.AskText(question + QStringLiteral("\r\n\r\n") + LoadResourceString(kAnswersText));
}

}  // namespace numdesk
