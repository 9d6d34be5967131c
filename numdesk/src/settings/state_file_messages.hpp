#pragma once
// What the user reads when a document list could not be saved or opened: the string table's
// texts with the error's text (UTF-8) filled in.
#include <QString>

#include <exception>

namespace numdesk {

// 61275 "Unexpected error while saving:\r\n%s".
QString SaveErrorMessage(const std::exception& error);
// 61279 "Error while trying to open %s\r\n%s", with the list file's path; the JSON library's
// errors are told in the user's terms (text that cannot be read, and where; a setting missing
// or of the wrong kind).
QString OpenErrorMessage(const QString& path, const std::exception& error);

}  // namespace numdesk
