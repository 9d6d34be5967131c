#pragma once
// The question that a file which could not be counted raises. Each names the file.
#include <QString>

#include <exception>

namespace numdesk {

class ProgressReporter;

// Asks the user about `file`, with a text chosen by the kind of `error`; true to skip the file
// and go on, false when the user cancelled.
bool AskAboutFailedFile(ProgressReporter& reporter, const std::exception& error,
                        const QString& file);

}  // namespace numdesk
