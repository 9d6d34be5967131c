#pragma once
// The Run page's two logs: the text log exactly as appended, line breaks CR LF as the workers
// write them, and the CSV log that the last run handed over. The page's box shows the text log
// with the line breaks a box keeps. Both are stored with the page's state and exported on the
// user's command. Window thread only.
#include <QString>

#include <string>
#include <string_view>
#include <utility>

namespace numdesk {

class RunLogs {
 public:
  // Appends `text` as given. Returns what the box appends for it: its line breaks as the box
  // shows them, without the LF of a CR LF pair split between two appends.
  QString Append(const QString& text);
  // "Stopping..." as a line of its own, after a line break when the log's last line is open.
  QString StoppingLine() const;
  // "Error: `what`" as a line.
  static QString ErrorLine(const std::string& what);
  // Empties the text log; the CSV log stays.
  void ClearText() { text_.clear(); }
  // A run's CSV log, or the stored one, replaces the last one.
  void TakeCsv(std::string csv) { csv_ = std::move(csv); }

  // Each writes its log to a new file and opens it. Returns the line to append to the text
  // log: the file's name, or why it failed.
  QString ExportText() const;
  QString ExportCsv() const;

  // The text log as stored, in UTF-8.
  void LoadText(std::string_view utf8);
  std::string TextUtf8() const;

  const QString& text() const { return text_; }
  const std::string& csv() const { return csv_; }

 private:
  QString text_;
  std::string csv_;
};

}  // namespace numdesk
