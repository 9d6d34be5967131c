/*
 * Turns save and open failures into the texts the user reads. SaveErrorMessage gives its own
 * advice for a StateFileError whose OS error is about permission or room, and the string table's
 * generic text otherwise. The open and damaged-settings messages send JSON library errors through
 * OpenErrorText, which speaks of the file, while other exceptions keep their own text, read as
 * UTF-8.
 */
#include "settings/state_file_messages.hpp"

#include <QRegularExpression>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/io_error_user_text.hpp"
#include "resources/resource_format.hpp"
#include "resources/utf8_text.hpp"
#include "settings/state_document.hpp"

namespace numdesk {
namespace {

constexpr int kSaveError = 61275;
constexpr int kOpenError = 61279;

QString ErrorText(const std::exception& error) { return TextFromUtf8(error.what()); }

// The JSON library's texts name its own internals; the user learns what is wrong with the file,
// and where when the library says. `kind` names what the file should be: "document list" or
// "settings file".
QString OpenErrorText(const std::exception& error, const QString& kind) {
  // parse_error derives from json::exception, so it is tested first; the other order would tell
  // every unreadable text as a wrong setting.
  if (dynamic_cast<const nlohmann::json::parse_error*>(&error) != nullptr) {
    QString text = QStringLiteral("The file is not a %1: its text cannot be read").arg(kind);
    static const QRegularExpression kWhere(QStringLiteral("at line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch where = kWhere.match(ErrorText(error));
    if (where.hasMatch())
      text += QStringLiteral(" (line %1, column %2)").arg(where.captured(1), where.captured(2));
    return text + QStringLiteral(".");
  }
  // Any other library error, such as a page's type error for a missing key, means JSON that this
  // program's pages cannot take.
  if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr)
    return QStringLiteral(
               "The file is not a %1 of this program: a setting in it is missing or of the "
               "wrong kind.")
        .arg(kind);
  return ErrorText(error);
}

}  // namespace

QString SaveErrorMessage(const std::exception& error) {
  const auto* file_error = dynamic_cast<const StateFileError*>(&error);
  // Only a StateFileError built from an IoError carries an OS code; one built from a plain
  // message, and every other exception, gets the generic text.
  const std::optional<int> code = file_error != nullptr ? file_error->os_code() : std::nullopt;
  if (!code) return FormatResourceString(kSaveError, {ErrorText(error)});
  switch (*code) {
    case EACCES:
    case EPERM:
    case EROFS:
      return QStringLiteral(
                 "The document list could not be saved: Numerel may not write %1.\r\n\r\n"
                 "Choose another folder with File > Save Document List As, or change the "
                 "folder's permissions so that you may write in it.")
          .arg(file_error->path());
    // Quota and too-large errors get the same no-room advice as a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return QStringLiteral(
                 "The document list could not be saved to %1: there is no room for it on the "
                 "disk.\r\n\r\nFree some space on the disk and save again, or save the list "
                 "on another disk with File > Save Document List As.")
          .arg(file_error->path());
    default: return FormatResourceString(kSaveError, {ErrorText(error)});
  }
}

QString OpenErrorMessage(const QString& path, const std::exception& error) {
  return FormatResourceString(kOpenError,
                              {path, OpenErrorText(error, QStringLiteral("document list"))});
}

QString DamagedSettingsMessage(const QString& path,
                               const std::expected<QString, platform::IoError>& copy,
                               const std::exception& error) {
  QString text = QStringLiteral("Numerel could not read its settings in %1:\r\n%2\r\n\r\n")
                     .arg(path, OpenErrorText(error, QStringLiteral("settings file")));
  // On success `copy` holds the kept copy's path; otherwise its IoError's text is told instead.
  if (copy)
    return text + QStringLiteral(
                      "The file is kept as it was in %1. Numerel uses its defaults "
                      "where it could not read the file.")
                      .arg(*copy);
  return text + QStringLiteral(
                    "No copy of the file could be kept (%1), so it is left as it is, "
                    "and this session's settings are not saved.")
                    .arg(TextFromUtf8(platform::user_text(copy.error())));
}

QString UnsavedSettingsMessage(const QStringList& reasons) {
  return QStringLiteral(
             "Numerel could not save its settings:\r\n%1\r\n\r\nThe next start "
             "finds them as they were before this session.")
      .arg(reasons.join(QStringLiteral("\r\n")));
}

}  // namespace numdesk
