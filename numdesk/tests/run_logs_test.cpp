// The Run page's logs without the page: a run's texts as its reporter posts them, in batches
// that break anywhere, a stop in the middle, and the CSV log handed over at the end.
#include <gtest/gtest.h>

#include <QStringList>

#include <string>

#include "runs/run_logs.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

TEST(RunLogs, EveryDocumentOfARunHasItsLineAndItsRow) {
  RunLogs logs;
  logs.LoadText("Earlier run.\r\n");
  logs.TakeCsv("Bates,Number,File,New Name (if renamed) ,Error (if any)\n1,1,/d/old.pdf,,\n");
  // The worker's texts, cut where its flushes happened to fall: one CR LF pair is split.
  const QString lines[] = {
      QStringLiteral("000001-000003  /d/a.pdf\r"),
      QStringLiteral("\n000004-000004  /d/\u00e9.pdf\r\nError while stamping "),
      QStringLiteral("/d/c.pdf:\r\nThe file is encrypted and cannot be modified.")};
  QString box = QStringLiteral("Earlier run.\n");
  for (const QString& text : lines) box += logs.Append(text);
  // The user stops the run while the last line is still open.
  box += logs.Append(logs.StoppingLine());
  box += logs.Append(QStringLiteral("Canceled\r\n"));
  const std::string csv =
      "Bates,Number,File,New Name (if renamed) ,Error (if any)\n"
      "000001,000003,/d/a.pdf,,\n000004,000004,/d/\xC3\xA9.pdf,,\n"
      ",,/d/c.pdf,,The file is encrypted and cannot be modified.\n";
  logs.TakeCsv(csv);

  const QString whole = QStringLiteral(
      "Earlier run.\r\n000001-000003  /d/a.pdf\r\n000004-000004  /d/\u00e9.pdf\r\n"
      "Error while stamping /d/c.pdf:\r\nThe file is encrypted and cannot be modified.\r\n"
      "Stopping...\r\nCanceled\r\n");
  EXPECT_EQ(logs.text(), whole);
  EXPECT_EQ(box, BoxLines(whole)) << "the box shows each line break once";
  for (const char* path : {"/d/a.pdf", "/d/\xC3\xA9.pdf", "/d/c.pdf"}) {
    EXPECT_EQ(logs.text().count(QString::fromUtf8(path)), 1) << path;
    EXPECT_NE(logs.csv().find(std::string(",") + path + ","), std::string::npos) << path;
  }
  EXPECT_EQ(logs.csv(), csv) << "the run's CSV log replaces the earlier one";

  // As stored and read back; clearing the text log keeps the CSV log for its export.
  RunLogs stored;
  stored.LoadText(logs.TextUtf8());
  EXPECT_EQ(stored.text(), whole);
  logs.ClearText();
  EXPECT_TRUE(logs.text().isEmpty());
  EXPECT_EQ(logs.csv(), csv);
}

TEST(RunLogs, StoppingAndErrorsAreLinesOfTheirOwn) {
  RunLogs logs;
  EXPECT_EQ(logs.StoppingLine(), "Stopping...\r\n");
  logs.Append(QStringLiteral("Opening /d/a.pdf."));
  EXPECT_EQ(logs.StoppingLine(), "\r\nStopping...\r\n");
  logs.Append(QStringLiteral("\r\n"));
  EXPECT_EQ(logs.StoppingLine(), "Stopping...\r\n");
  EXPECT_EQ(RunLogs::ErrorLine("no engine program"), "Error: no engine program\r\n");
}

}  // namespace
}  // namespace numdesk
