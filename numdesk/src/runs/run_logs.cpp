/*
 * Puts RunLogs into effect. Appends keep text_ exactly as given and return only what the box
 * should add. Exports hand text_ or csv_ to the export functions and turn either outcome into one
 * log line.
 */
#include "runs/run_logs.hpp"

#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"
#include "resources/utf8_text.hpp"
#include "runs/run_log_export.hpp"
#include "runs/run_texts.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kStoppingText = 61271;  // "Stopping..."

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

QString RunLogs::Append(const QString& text) {
  // A CR LF split between two appends is still one line break.
  const bool pair_split = text_.endsWith(u'\r') && text.startsWith(u'\n');
  text_ += text;
  return BoxLines(pair_split ? text.mid(1) : text);
}

QString RunLogs::StoppingLine() const {
  // An empty log, or one ending in LF, needs no leading break; a log ending in a lone CR still
  // counts as open.
  const bool line_open = !text_.isEmpty() && !text_.endsWith(u'\n');
  return (line_open ? kLineBreak : QString()) + LoadResourceString(kStoppingText) + kLineBreak;
}

QString RunLogs::ErrorLine(const std::string& what) {
  return FormatResourceString(run_texts::kErrorMessage, {what}) + kLineBreak;
}

QString RunLogs::ExportText() const {
  const auto exported = ExportLogText(text_);
  // The failure text gets its own CR LF; ExportedLine already ends with one.
  return exported ? ExportedLine(*exported) : exported.error() + kLineBreak;
}

QString RunLogs::ExportCsv() const {
  const auto exported = ExportCsvText(csv_);
  return exported ? ExportedLine(*exported) : exported.error() + kLineBreak;
}

void RunLogs::LoadText(std::string_view utf8) { text_ = TextFromUtf8(utf8); }

std::string RunLogs::TextUtf8() const { return Utf8FromText(text_); }

}  // namespace numdesk
