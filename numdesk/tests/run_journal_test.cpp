// The runs' logs on disk as the next start reads them: a run that did not end is told once with
// its log and the documents it did not report; an ended run, a live run and files that are not
// the user's own journals are never told, and only ended journals are removed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>

#include "numerel_test/temp_dir.hpp"
#include "runs/run_journal.hpp"
#include "settings/file_bytes.hpp"
#include "support/user_text_checks.hpp"

namespace numdesk {
namespace {

namespace fs = std::filesystem;

class RunJournalTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  static std::vector<RunDocument> Documents(std::initializer_list<const char16_t*> paths) {
    std::vector<RunDocument> documents;
    for (const char16_t* path : paths) documents.push_back({nullptr, 0, path, 1});
    return documents;
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(runs)) files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
  }
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  numerel_test::TempDir data;
  fs::path runs = data.path() / "TallowmereSoftware/Numerel/runs";
};

TEST_F(RunJournalTest, ARunThatDidNotEndIsToldOnceWithWhatItDidNotReport) {
  {
    auto journal = RunJournal::Begin(RunKind::kUndo, Documents({u"/d/a.pdf", u"/d/b, c.pdf"}));
    ASSERT_TRUE(journal) << journal.error().toStdString();
    (*journal)->Text(QStringLiteral("Removed Bates numbers from /d/a.pdf."));
    (*journal)->Reported(u"/d/a.pdf");
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(Mode(runs), 0700u);
    EXPECT_EQ(Mode(Files()[0]), 0600u);
    EXPECT_TRUE(TakeCutShortRuns().empty()) << "a live run holds its log";
    // Gone without its end, as when the program is killed.
  }
  const std::vector<CutShortRun> told = TakeCutShortRuns();
  ASSERT_EQ(told.size(), 1u);
  const QString text = CutShortRunText(told[0]);
  EXPECT_TRUE(text.startsWith("The undo run of 2 documents started ")) << text.toStdString();
  EXPECT_TRUE(
      text.contains(" did not end: Numerel was closed before it had finished. Its log up "
                    "to then:\r\nRemoved Bates numbers from /d/a.pdf.\r\nNot reported as "
                    "done (an engine may have finished them after Numerel was closed; "
                    "check them before stamping them again, or undo them):\r\n/d/b, "
                    "c.pdf\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("undo them):\r\n/d/b, c.pdf\r\n")) << text.toStdString();

  EXPECT_TRUE(TakeCutShortRuns().empty()) << "told once";
  EXPECT_TRUE(Files().empty()) << "a told run's log goes at the start after";
}

TEST_F(RunJournalTest, EndedRunsAreRemovedAndOtherFilesLeftAlone) {
  {
    auto ended = RunJournal::Begin(RunKind::kStamp, Documents({u"/d/a.pdf"}));
    ASSERT_TRUE(ended);
    (*ended)->End();
  }
  // A link to a journal elsewhere, and a journal whose mode another hand widened.
  const fs::path elsewhere = data.path() / "elsewhere.log";
  const std::string unended = R"({"run":"stamp","started":"x","documents":["/d/a.pdf"]})"
                              "\n";
  std::ofstream(elsewhere) << unended;
  ::chmod(elsewhere.c_str(), 0600);
  fs::create_symlink(elsewhere, runs / "run-link.log");
  std::ofstream(runs / "run-wide.log") << unended;
  ::chmod((runs / "run-wide.log").c_str(), 0644);

  EXPECT_TRUE(TakeCutShortRuns().empty());
  EXPECT_EQ(Files(), (std::vector<fs::path>{runs / "run-link.log", runs / "run-wide.log"}));
  EXPECT_EQ(ReadFileBytes(QString::fromStdString(elsewhere.string())), unended);
}

// Without a data folder the run still goes; the page says that its log is not kept.
TEST_F(RunJournalTest, WithoutADataFolderTheLogThatIsNotKeptIsSaid) {
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::optional<std::string> kept =
      home != nullptr ? std::optional<std::string>(home) : std::nullopt;
  ::setenv("HOME", "relative", 1);
  const auto journal = RunJournal::Begin(RunKind::kStamp, Documents({u"/d/a.pdf"}));
  if (kept)
    ::setenv("HOME", kept->c_str(), 1);
  else
    ::unsetenv("HOME");
  ASSERT_FALSE(journal);
  EXPECT_TRUE(journal.error().startsWith("This run's log cannot be kept in "))
      << journal.error().toStdString();
}

// A data folder that cannot hold the runs' folder: the system's reason, in its words.
TEST_F(RunJournalTest, AFolderThatCannotBeMadeIsSaidInTheSystemsWords) {
  const fs::path file = data.path() / "a file";
  std::ofstream(file) << "not a folder";
  ::setenv("XDG_DATA_HOME", file.c_str(), 1);
  const auto journal = RunJournal::Begin(RunKind::kStamp, Documents({u"/d/a.pdf"}));
  ASSERT_FALSE(journal);
  EXPECT_TRUE(journal.error().startsWith("This run's log cannot be kept in " +
                                         QString::fromStdString(file.string()) + "/"))
      << journal.error().toStdString();
  EXPECT_TRUE(journal.error().contains(" (Not a directory). ")) << journal.error().toStdString();
  numdesk_test::ExpectUserWords(journal.error());
}

}  // namespace
}  // namespace numdesk
