// The run logs' fields, the run's paths, and the exports to new temporary files.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine_client.hpp"
#include "run_fixture.hpp"
#include "runs/csv_field.hpp"
#include "runs/run_log_export.hpp"
#include "runs/run_paths.hpp"
#include "transfer/desktop_open.hpp"
#include "shell_fixture.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

// A field is quoted only when it holds a comma, a quote or a line break, and each inner quote is
// doubled, so a "quote" becomes "a ""quote""". An empty text stays empty and is not turned into a
// pair of quotes.
TEST(RunLog, FieldsWithCommasQuotesOrLineBreaksAreQuoted) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"/a/b.pdf", "/a/b.pdf"},
      {"/a/b, c.pdf", "\"/a/b, c.pdf\""},
      {"say \"no\", twice", "\"say \"\"no\"\", twice\""},
      {"line\r\nnote", "\"line\r\nnote\""},
      {"a \"quote\"", "\"a \"\"quote\"\"\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
  // CsvFieldUtf8 takes UTF-16 and writes UTF-8. The lone surrogate 0xDCFF comes out as U+FFFD, and
  // the comma still forces the quotes.
  EXPECT_EQ(CsvFieldUtf8(u"\u00e9, \xDCFF"), "\"\xC3\xA9, \xEF\xBF\xBD\"");
}

// DirectoryOf keeps what comes before the last slash, or nothing when there is no slash. SuffixOf
// takes from the last dot only when that dot follows the last slash.
TEST(RunLog, PathsSplitAtTheLastSlash) {
  EXPECT_EQ(DirectoryOf(u"/a/b/c.pdf"), u"/a/b");
  EXPECT_EQ(DirectoryOf(u"c.pdf"), u"");
  EXPECT_EQ(SuffixOf(u"/a/b.c.pdf"), u".pdf");
  EXPECT_EQ(SuffixOf(u"/a.d/name"), u"") << "a dot of the folder is no suffix";
}

// Gives each export test its own TMPDIR, where the exports are created, and an OpenedFiles
// recorder for the files it asks the desktop to open.
class RunLogExport : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir / "tmp"); }
  et::TempDir dir;
  et::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
  OpenedFiles opened;
};

TEST_F(RunLogExport, BothLogsGoToNewFilesThatAreOpened) {
  const QString log = QStringLiteral("000001-000003  /d/\u00e9.pdf\r\nCanceled\r\n");
  const auto text = ExportLogText(log);
  ASSERT_TRUE(text) << text.error().toStdString();
  const std::string csv =
      "Bates,Number,File,New Name (if renamed) ,Error (if any)\n1,2,\"a,b\",,\n";
  const auto table = ExportCsvText(csv);
  const auto again = ExportCsvText(csv);
  ASSERT_TRUE(table && again);
  // Two exports of the same CSV get different paths, so an export never overwrites an earlier one.
  EXPECT_NE(*table, *again) << "each export draws a new name";
  EXPECT_TRUE(text->filename().string().starts_with("NumerelRunLog_"));
  EXPECT_EQ(text->extension(), ".txt");
  EXPECT_EQ(table->extension(), ".csv");

  // UTF-8 without a byte-order mark, as the spreadsheet log is, and as iconv reads it strictly.
  EXPECT_EQ(et::run_tool("iconv", {"-f", "UTF-8", "-t", "UTF-8", text->string()}).output,
            log.toStdString());
  EXPECT_EQ(et::read_file(*text), log.toStdString());
  EXPECT_EQ(et::read_file(*table), csv);
  // Exports can be read and written by their owner only (0600).
  EXPECT_EQ(std::filesystem::status(*table).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The line naming the exported file ends in CR LF, like the log's other lines.
  EXPECT_EQ(ExportedLine(*table), "Exported " + QString::fromStdString(table->string()) + "\r\n");
  // Opening is asynchronous, so the test waits until all three exports have reached the opener and
  // then checks that they arrived in export order.
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return opened.paths.size() == 3; }));
  EXPECT_EQ(opened.paths, (std::vector<std::filesystem::path>{*text, *table, *again}));
}

TEST_F(RunLogExport, AFailedExportOpensNothingAndSaysWhy) {
  // TMPDIR now names a folder that does not exist, so creating the export fails with the system's
  // reason.
  et::ScopedEnv gone{"TMPDIR", (dir / "gone").string()};
  const auto result = ExportCsvText("a\n");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().startsWith("Error while processing ")) << result.error().toStdString();
  EXPECT_TRUE(result.error().contains("No such file or directory")) << result.error().toStdString();
  // Posted events are delivered first, so any open request that had been posted would already be
  // recorded before the check.
  ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
  EXPECT_TRUE(opened.paths.empty());
}

// Where xdg-open finds no program for the type (its exit status 3), the user is told which
// file could not be opened and where it is; the files stay after the application ends, since
// the user may still open them from there.
TEST_F(RunLogExport, AnExportThatNoProgramOpensIsSaidWithItsFolderAndKept) {
  // With the recording opener replaced by nullptr, opens go to the desktop opener, which runs the
  // xdg-open placed first on PATH.
  ReplaceDesktopOpener(nullptr);
  const std::filesystem::path bin = dir / "bin";
  std::filesystem::create_directory(bin);
  et::write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
  // owner_all includes execute permission, which the script needs in order to be run.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  et::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
  // Answers each message box with Ok and counts how many were shown; each failed open shows one.
  MessageBoxAnswer answer(QMessageBox::Ok);
  const auto text = ExportLogText(QStringLiteral("Canceled\r\n"));
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return answer.shown() == 1; }));
  // The second export waits for its own box, so the text read below is the one about the table.
  const auto table = ExportCsvText("a\n");
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return answer.shown() == 2; }));
  ASSERT_TRUE(text && table);
  const QString said = answer.text();
  EXPECT_TRUE(said.startsWith("Could not open " + QString::fromStdString(table->string()) + "."))
      << said.toStdString();
  EXPECT_TRUE(said.contains("No program is set up to open it")) << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("The file %1 is in the folder %2.")
                                .arg(QString::fromStdString(table->filename().string()),
                                     QString::fromStdString((dir / "tmp").string()))))
      << said.toStdString();
  EXPECT_TRUE(std::filesystem::exists(*text) && std::filesystem::exists(*table));

  // The application's end, as far as the openers are concerned.
  delete qApp->findChild<QObject*>(QStringLiteral("desktop openers"));
  // Deleting the openers object is what the application's end does to them; the exported files
  // must still exist afterwards.
  EXPECT_TRUE(std::filesystem::exists(*text) && std::filesystem::exists(*table));
}

}  // namespace
}  // namespace numdesk::testing
