/*
 * Writes export bytes to a new temporary file named with the "NumerelRunLog_" prefix and the given
 * extension, then opens it with the shell. Each failure becomes a kProcessingError text with a
 * path and the error's user text, and a trailing dot.
 */
#include "runs/run_log_export.hpp"

#include "platform/io_error_user_text.hpp"
#include "resources/resource_format.hpp"
#include "runs/shell_open.hpp"
#include "runs/temp_file_name.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

std::expected<std::filesystem::path, QString> ExportBytes(std::string_view extension,
                                                          std::string_view bytes) {
  auto fresh = MakeTempFile("NumerelRunLog_", extension);
  // No file exists yet, so the message names the temporary folder with the prefix.
  if (!fresh)
    return std::unexpected(FormatResourceString(
        kProcessingError, {PathText(platform::temporary_folder() / "NumerelRunLog_"),
                           TextFromUtf8(platform::user_text(fresh.error()) + ".")}));
  // Taken before writing so that a write failure can name the file.
  const std::filesystem::path path = fresh->owner.path();
  if (auto written = fresh->file.write_all(bytes); !written)
    return std::unexpected(FormatResourceString(
        kProcessingError,
        {PathText(path), TextFromUtf8(platform::user_text(written.error()) + ".")}));
  // Only a complete write releases the owner and keeps the file to be opened; on the early return
  // the owner still holds it.
  fresh->owner.release();
  OpenWithShell(path);
  return path;
}

}  // namespace

std::expected<std::filesystem::path, QString> ExportLogText(const QString& log_text) {
  // UTF-8, as the CSV log is: the text editors of the desktop read it without being told.
  return ExportBytes(".txt", Utf8FromText(log_text));
}

std::expected<std::filesystem::path, QString> ExportCsvText(const std::string& csv_text) {
  return ExportBytes(".csv", csv_text);
}

QString ExportedLine(const std::filesystem::path& path) {
  return FormatText(QStringLiteral("Exported %s\r\n"), {PathText(path)});
}

}  // namespace numdesk
