#pragma once
// What the user reads when a document list could not be saved or opened: the string table's
// texts with the error's text (UTF-8) filled in.
#include <QString>
#include <QStringList>

#include <exception>
#include <expected>

#include "platform/io_error.hpp"

namespace numdesk {

// 61275 "Unexpected error while saving:\r\n%s".
QString SaveErrorMessage(const std::exception& error);
// 61279 "Error while trying to open %s\r\n%s", with the list file's path; the JSON library's
// errors are told in the user's terms (text that cannot be read, and where; a setting missing
// or of the wrong kind).
QString OpenErrorMessage(const QString& path, const std::exception& error);

// The settings file at `path` could not be read (`error`); `copy` is where it was kept, or
// why it could not be, in which case the file is left as it is.
QString DamagedSettingsMessage(const QString& path,
                               const std::expected<QString, platform::IoError>& copy,
                               const std::exception& error);
// The settings could not be saved, for each of `reasons`.
QString UnsavedSettingsMessage(const QStringList& reasons);

}  // namespace numdesk
