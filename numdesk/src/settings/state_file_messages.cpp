#include "settings/state_file_messages.hpp"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "resources/resource_format.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

constexpr int kSaveError = 61275;
constexpr int kOpenError = 61279;

QString ErrorText(const std::exception& error) { return TextFromUtf8(error.what()); }

// The JSON library's texts name its own internals; the user learns what is wrong with the file,
// and where when the library says.
QString OpenErrorText(const std::exception& error) {
  if (dynamic_cast<const nlohmann::json::parse_error*>(&error) != nullptr) {
    QString text = QStringLiteral("The file is not a document list: its text cannot be read");
    static const QRegularExpression kWhere(QStringLiteral("at line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch where = kWhere.match(ErrorText(error));
    if (where.hasMatch())
      text += QStringLiteral(" (line %1, column %2)").arg(where.captured(1), where.captured(2));
    return text + QStringLiteral(".");
  }
  if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr)
    return QStringLiteral(
        "The file is not a document list of this program: a setting in it is missing or of "
        "the wrong kind.");
  return ErrorText(error);
}

}  // namespace

QString SaveErrorMessage(const std::exception& error) {
  return FormatResourceString(kSaveError, {ErrorText(error)});
}

QString OpenErrorMessage(const QString& path, const std::exception& error) {
  return FormatResourceString(kOpenError, {path, OpenErrorText(error)});
}

}  // namespace numdesk
