// The document checker end to end: folders searched breadth-first, pages counted by real
// engines and compared with qpdf and ImageMagick, questions answered on the progress dialog.
#include <signal.h>
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "checker_fixture.hpp"
#include "dialogs/progress_dlg.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"
#include "settings/local_path.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;

// What every question about a file ends with: what its answers do.
const QString kAnswers = QStringLiteral(
    "\n\nContinue skips this file and goes on with the others; Cancel adds no document.");

// The page count an independent tool gives.
unsigned OraclePages(const fs::path& file) {
  std::string extension = file.extension().string();
  std::ranges::transform(extension, extension.begin(), ::tolower);
  if (extension == ".pdf") return et::qpdf_page_count(file).value_or(0);
  return et::identify_frame_count(file);
}

std::map<QString, std::uint32_t> AsMap(const CheckedDocuments& documents) {
  return {documents.begin(), documents.end()};
}

TEST_F(CheckerTest, DroppedFoldersAreSearchedBreadthFirstAndCountedByTheEngines) {
  const fs::path root = dir / "drop";
  fs::create_directories(root / "sub1" / "deeper");
  fs::create_directories(root / "sub2");
  et::qpdf_rewrite(et::simple_pdf(2), {}, root / "a.pdf");
  et::qpdf_rewrite(et::simple_pdf(3), {"--object-streams=generate"}, root / "X.PDF");
  et::qpdf_rewrite(et::simple_pdf(1), {}, root / "x.pdf");
  et::write_file(root / "b.txt", "not a document");
  et::make_image({"-size", "20x20", "xc:white"}, root / "scan.jpe");
  et::make_image({"-size", "20x30", "xc:red", "xc:green", "xc:blue"}, root / "sub1" / "c.tif");
  et::make_image({"-size", "20x20", "xc:white"}, root / "sub1" / "deeper" / "d.jpg");
  et::make_image({"-size", "20x20", "xc:white"}, root / "sub2" / "e.JPEG");
  et::qpdf_rewrite(et::simple_pdf(4), {}, root / "sub2" / "\xE9t\xE9.pdf");
  fs::create_directory_symlink("..", root / "sub2" / "loop");
  ASSERT_EQ(::mkfifo((root / "f.pdf").c_str(), 0600), 0);

  // scan.jpe dropped directly is counted; found in the folder it is not. a.pdf comes both
  // directly and through its folder, the folder itself twice.
  const Outcome outcome = Check(
      {PathOf(root / "scan.jpe"), PathOf(root), PathOf(root / "a.pdf"), PathOf(root / "sub1")},
      true);
  ASSERT_TRUE(outcome.added);

  const std::vector<fs::path> expected_files = {
      root / "scan.jpe",        root / "a.pdf",
      root / "X.PDF",           root / "x.pdf",
      root / "sub1" / "c.tif",  root / "sub1" / "deeper" / "d.jpg",
      root / "sub2" / "e.JPEG", root / "sub2" / "\xE9t\xE9.pdf"};
  std::map<QString, std::uint32_t> expected;
  for (const fs::path& file : expected_files) expected[PathOf(file)] = OraclePages(file);
  EXPECT_EQ(AsMap(outcome.documents), expected);
  EXPECT_EQ(outcome.documents.size(), expected.size()) << "each document once";
  EXPECT_EQ(expected[PathOf(root / "sub1" / "c.tif")], 3u);

  // The direct files first, in input order; then the folders level by level.
  ASSERT_GE(outcome.documents.size(), 2u);
  EXPECT_EQ(outcome.documents[0].first, PathOf(root / "scan.jpe"));
  EXPECT_EQ(outcome.documents[1].first, PathOf(root / "a.pdf"));
  const auto depth = [&](const QString& path) {
    const fs::path relative = LocalPath(path).lexically_relative(root);
    return std::distance(relative.begin(), relative.end());
  };
  for (std::size_t i = 3; i < outcome.documents.size(); ++i)
    EXPECT_LE(depth(outcome.documents[i - 1].first), depth(outcome.documents[i].first))
        << outcome.documents[i].first.toStdString();

  // The FIFO is asked about by its name, never waited on, and left out.
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(PathOf(root / "f.pdf") + "\nError: "))
      << questions[0].toStdString();
  EXPECT_TRUE(questions[0].contains("Not a regular file.")) << questions[0].toStdString();
  EXPECT_FALSE(questions[0].contains("read-only")) << "no remedy that does not apply";
}

TEST_F(CheckerTest, AFailedFileIsAskedAboutAndContinueLeavesOnlyItOut) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "one.pdf");
  et::write_file(dir / "notes.txt", "plain text");
  et::qpdf_rewrite(et::simple_pdf(3), {"--encrypt", "u", "o", "256", "--"}, dir / "locked.pdf");
  et::make_image({"-size", "20x20", "xc:red", "xc:blue"}, dir / "two.tif");
  const Outcome outcome =
      Check({PathOf(dir / "one.pdf"), PathOf(dir / "notes.txt"), PathOf(dir / "locked.pdf"),
             PathOf(dir / "two.tif"), PathOf(dir / "missing.pdf")},
            false, Answer::kContinue);
  ASSERT_TRUE(outcome.added);
  const CheckedDocuments expected = {{PathOf(dir / "one.pdf"), 2u}, {PathOf(dir / "two.tif"), 2u}};
  EXPECT_EQ(outcome.documents, expected);
  ASSERT_EQ(questions.size(), 3);
  EXPECT_TRUE(questions[0].startsWith(PathOf(dir / "notes.txt") +
                                      " is not a valid PDF, TIFF or JPEG document.\n"))
      << questions[0].toStdString();
  EXPECT_EQ(questions[1],
            PathOf(dir / "locked.pdf") + " is encrypted and cannot be modified." + kAnswers);
  EXPECT_EQ(questions[2],
            PathOf(dir / "missing.pdf") +
                " is not a valid PDF, TIFF or JPEG document.\nThe file was not found." + kAnswers);
}

// A damaged document is named together with the engine's own reason, which tells the user what
// is wrong in it, and what the answers do. The question shows whole, however long its path, with
// no scrolling: the dialog grows to it.
TEST_F(CheckerTest, ADamagedDocumentIsAskedAboutInFullWithTheEnginesReason) {
  const fs::path deep = dir / std::string(60, 'f') / std::string(60, 'g') / std::string(60, 'h');
  fs::create_directories(deep);
  const std::string whole = et::simple_pdf(2);
  et::write_file(deep / "cut.pdf", whole.substr(0, whole.rfind("startxref")));
  std::vector<int> hidden_lines;
  on_tick = [&](CProgressDlg& dialog) {
    if (!FindControlAs<QPushButton>(&dialog, CProgressDlg::kContinueId)->isEnabled()) return;
    auto* status = FindControlAs<QPlainTextEdit>(&dialog, CProgressDlg::kStatusId);
    hidden_lines.push_back(status->verticalScrollBar()->maximum());
    const QRect shown = status->geometry();
    EXPECT_TRUE(dialog.rect().contains(shown)) << "the box lies inside the dialog";
    for (const int id : {CProgressDlg::kContinueId, CProgressDlg::kCancelId})
      EXPECT_GE(FindControl(&dialog, id)->y(), shown.bottom()) << "the buttons stay below it";
  };
  const Outcome outcome = Check({PathOf(deep / "cut.pdf")}, false, Answer::kContinue);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0].toStdString(),
            (PathOf(deep / "cut.pdf") +
             " is not a valid PDF, TIFF or JPEG document.\nThe file is corrupt.\n"
             "The file has no startxref, so its cross-reference data cannot be found." +
             kAnswers)
                .toStdString());
  EXPECT_EQ(hidden_lines, std::vector<int>{0}) << "nothing of the question is scrolled away";
  EXPECT_TRUE(outcome.documents.empty());
}

TEST_F(CheckerTest, OneDocumentUnderSeveralNamesIsEnteredOnceUnderItsFirstName) {
  const fs::path folder = dir / "case";
  fs::create_directory(folder);
  et::qpdf_rewrite(et::simple_pdf(2), {}, folder / "a.pdf");
  fs::create_hard_link(folder / "a.pdf", folder / "b.pdf");
  fs::create_symlink(folder / "a.pdf", folder / "c.pdf");
  et::qpdf_rewrite(et::simple_pdf(3), {}, folder / "other.pdf");
  const Outcome outcome =
      Check({PathOf(folder / "c.pdf"), PathOf(folder), PathOf(folder / "b.pdf")}, true);
  ASSERT_TRUE(outcome.added);
  EXPECT_EQ(AsMap(outcome.documents),
            (std::map<QString, std::uint32_t>{{PathOf(folder / "c.pdf"), 2u},
                                              {PathOf(folder / "other.pdf"), 3u}}));
  EXPECT_EQ(outcome.documents.size(), 2u);
  EXPECT_EQ(outcome.documents[0].first, PathOf(folder / "c.pdf"));
}

TEST_F(CheckerTest, CancelAtAQuestionAddsNothingAndEnterSkipsOnlyThatFile) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "one.pdf");
  et::write_file(dir / "notes.txt", "plain text");
  et::qpdf_rewrite(et::simple_pdf(1), {}, dir / "three.pdf");
  const QStringList paths = {PathOf(dir / "one.pdf"), PathOf(dir / "notes.txt"),
                             PathOf(dir / "three.pdf")};
  const Outcome outcome = Check(paths, true, Answer::kCancel);
  EXPECT_FALSE(outcome.added);
  EXPECT_TRUE(outcome.documents.empty());
  EXPECT_EQ(questions.size(), 1);
  // The engines whose replies were left unread were replaced: the pool counts on. Enter at the
  // question goes on without the file.
  questions.clear();
  const Outcome again = Check(paths, false, Answer::kEnter);
  EXPECT_TRUE(again.added);
  EXPECT_EQ(again.documents,
            (CheckedDocuments{{PathOf(dir / "one.pdf"), 2u}, {PathOf(dir / "three.pdf"), 1u}}));
  EXPECT_EQ(questions.size(), 1);
}

TEST_F(CheckerTest, PathsListedWithCountsReuseThemWithoutAnEngine) {
  // The files do not exist: an engine asked about them would fail and raise a question.
  list.rows = {{"/d/a.pdf", "3"}, {"/d/b.pdf", "12"}, {"/d/c.pdf", "7"}};
  const Outcome reused = Check({"/d/b.pdf", "/d/a.pdf"}, true);
  EXPECT_TRUE(reused.added);
  EXPECT_EQ(reused.documents, (CheckedDocuments{{"/d/b.pdf", 12u}, {"/d/a.pdf", 3u}}));
  EXPECT_FALSE(dialog_seen);
  EXPECT_TRUE(questions.isEmpty());

  // Paths compare exactly; a listed count of 0 counts every path anew.
  for (const QStringList& paths : {QStringList{"/d/A.pdf"}, QStringList{"/d/a.pdf", "/d/z.pdf"}}) {
    questions.clear();
    const Outcome counted = Check(paths, false, Answer::kCancel);
    EXPECT_FALSE(counted.added);
    EXPECT_EQ(questions.size(), 1) << paths.join(' ').toStdString();
  }
  list.rows[0].second = "0";
  questions.clear();
  dialog_seen = false;
  const Outcome zero = Check({"/d/a.pdf", "/d/b.pdf"}, false, Answer::kCancel);
  EXPECT_TRUE(dialog_seen);
  EXPECT_FALSE(zero.added);
}

// Cancel during a large drop with one engine that stops answering: no new file is sent, the
// counts in flight are awaited within the silence bound, the silent engine is given up, and
// nothing is added.
TEST_F(CheckerTest, CancelDuringALargeDropEndsWithinTheBoundDespiteASilentEngine) {
  constexpr int kFiles = 500;
  const fs::path folder = dir / "drop";
  fs::create_directories(folder);
  et::write_file(folder / "f0.pdf", et::simple_pdf(1));
  for (int i = 1; i < kFiles; ++i)
    fs::copy_file(folder / "f0.pdf", folder / ("f" + std::to_string(i) + ".pdf"));
  pool->setSilenceBound(std::chrono::milliseconds(1000));
  WaitForIdleEngines();
  const std::uint64_t id = AcquireWithin();
  const pid_t silent = EnginePid(id);
  pool->release(id);
  ASSERT_EQ(::kill(silent, SIGSTOP), 0);

  std::chrono::steady_clock::time_point canceled;
  on_tick = [&](CProgressDlg& dialog) {
    // Once counting has begun: every engine, the silent one too, has a file by then.
    if (canceled != std::chrono::steady_clock::time_point{} ||
        !FindControlAs<QPlainTextEdit>(&dialog, CProgressDlg::kStatusId)
             ->toPlainText()
             .startsWith("Checking"))
      return;
    canceled = std::chrono::steady_clock::now();
    QTest::mouseClick(FindControlAs<QPushButton>(&dialog, CProgressDlg::kCancelId), Qt::LeftButton);
  };
  const Outcome outcome = Check({PathOf(folder)}, true);
  const auto stopping = std::chrono::steady_clock::now() - canceled;
  ASSERT_NE(canceled, std::chrono::steady_clock::time_point{}) << "no dialog to cancel";
  EXPECT_LT(stopping, EnginePool::kSilenceBound);
  EXPECT_FALSE(outcome.added);
  EXPECT_TRUE(outcome.documents.empty());
  // Given up, the silent engine was killed and reaped before the check ended.
  EXPECT_FALSE(ChildProcesses().contains(silent));
}

}  // namespace
}  // namespace numdesk::testing
