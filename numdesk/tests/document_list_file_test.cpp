// The open document-list file without a window: when the list may go without a question, what
// each answer does, and which file the list has after saves and opens that fail.
#include "settings/document_list_file.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "memory_state_files.hpp"
#include "numerel_test/temp_dir.hpp"

namespace numdesk {
namespace {

using Answer = ListFileWindow::Answer;
using testing::MemoryStateFiles;

// Answers as scripted and records what the list file asked and told.
class ScriptedWindow : public ListFileWindow {
 public:
  // Records every path it is asked about and returns the scripted answer, so a test can tell both
  // whether the question came and how often, since it compares `asked` with exactly one path or
  // none.
  Answer AskToSave(const QString& path) override {
    asked.push_back(path);
    return answer;
  }
  // Counts each call and returns save_path; the cases script a cancelled choice as an empty
  // save_path.
  QString ChooseSavePath() override {
    ++choices;
    return save_path;
  }
  // Only counted: each case expects exactly one error when it makes the write fail, and none
  // otherwise.
  void ShowSaveError(const std::exception& /*error*/) override { ++errors; }
  void SavedAs(const QString& path) override { saved_as.push_back(path); }

  Answer answer = Answer::kNo;
  QString save_path;
  std::vector<QString> asked;
  int choices = 0;
  int errors = 0;
  std::vector<QString> saved_as;
};

// Keys of the in-memory files map only; nothing is written to disk under these paths.
const QString kOpened = QStringLiteral("/lists/a.nmv4");
const QString kChosen = QStringLiteral("/lists/b.nmv4");

class ListFile : public ::testing::Test {
 protected:
  // The list as read from kOpened, unchanged.
  void OpenList() {
    // The file gets the current files.text just before Open, so right after OpenList the list
    // matches its file and counts as unchanged.
    files.files[kOpened] = files.text;
    list.Open(files, kOpened);
  }

  MemoryStateFiles files;
  ScriptedWindow window;
  // The loops reset window and files by assignment, so the objects the list was built with stay in
  // place.
  DocumentListFile list{window};
};

TEST_F(ListFile, TheSaveQuestionComesOnlyForAChangedListAndItsAnswerDecides) {
  struct Case {
    const char* why;
    bool opened;  // else the list never had a file
    bool empty;
    std::string text;  // the list's text now; the opened file holds "A"
    bool text_fails;
    Answer answer;
    QString chosen;  // by Save As
    bool write_fails;
    bool may_go;
    std::optional<QString> asked;  // the path the question named
    std::map<QString, std::string> written;
    bool asks_again;  // whether the list still counts as changed
  };
  // An empty map means no file was written or changed.
  const std::map<QString, std::string> none;
  // The "unknown" row makes the text fail: the question still comes, and after No the list is not
  // asked about again. "Yes, unwritable" makes the write of kOpened fail: the list may not go, one
  // error is shown, and the list stays changed.
  const Case cases[] = {
      {"an empty list", true, true, "B", false, Answer::kCancel, {}, false, true, {}, none, true},
      {"unchanged", true, false, "A", false, Answer::kCancel, {}, false, true, {}, none, false},
      {"unknown", true, false, "A", true, Answer::kNo, {}, false, true, kOpened, none, false},
      {"No", true, false, "B", false, Answer::kNo, {}, false, true, kOpened, none, true},
      {"Cancel", true, false, "B", false, Answer::kCancel, {}, false, false, kOpened, none, true},
      {"Yes",
       true,
       false,
       "B",
       false,
       Answer::kYes,
       {},
       false,
       true,
       kOpened,
       {{kOpened, "B"}},
       false},
      {"Yes, unwritable",
       true,
       false,
       "B",
       false,
       Answer::kYes,
       {},
       true,
       false,
       kOpened,
       none,
       true},
      {"never saved, No", false, false, "B", false, Answer::kNo, {}, false, true, "", none, true},
      {"never saved, Yes, cancelled", false, false, "B", false, Answer::kYes, "", false, false, "",
       none, true},
      {"never saved, Yes",
       false,
       false,
       "B",
       false,
       Answer::kYes,
       kChosen,
       false,
       true,
       "",
       {{kChosen, "B"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    files = MemoryStateFiles();
    window = ScriptedWindow();
    // Clear is needed because the previous case may have left the list opened.
    list.Clear();
    if (c.opened) OpenList();
    // Snapshot taken after OpenList, so the opened file's own contents never count as written.
    const std::map<QString, std::string> before = files.files;
    files.text = c.text;
    files.text_fails = c.text_fails;
    // Only kOpened can be made unwritable, so the never-saved rows leave write_fails false.
    files.unwritable = c.write_fails ? kOpened : QString();
    window.answer = c.answer;
    window.save_path = c.chosen;

    EXPECT_EQ(list.PromptSave(files, c.empty), c.may_go);
    EXPECT_EQ(window.asked, c.asked ? std::vector<QString>{*c.asked} : std::vector<QString>{});
    // Drops every file whose text is the same as before, leaving only new or changed ones. In
    // "Yes", kOpened changes to "B" and stays in the map, which gives {{kOpened, "B"}}.
    std::map<QString, std::string> written = files.files;
    for (const auto& [path, text] : before)
      if (written.at(path) == text) written.erase(path);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(window.errors, c.write_fails ? 1 : 0);
    EXPECT_EQ(window.saved_as,
              c.written.contains(kChosen) ? std::vector<QString>{kChosen} : std::vector<QString>{});

    // A second prompt with readable text and the answer No shows whether the list still counts as
    // changed: one question means changed, none means unchanged.
    files.text_fails = false;
    window.answer = Answer::kNo;
    window.asked.clear();
    list.PromptSave(files, false);
    EXPECT_EQ(window.asked.size(), c.asks_again ? 1u : 0u);
  }
}

TEST_F(ListFile, SaveAsMakesTheChosenFileTheListsOnlyWhenTheWriteSucceeds) {
  struct Case {
    QString chosen;
    bool write_fails;
    bool saved;
    QString path;  // the list's file afterwards
  };
  const Case cases[] = {
      {kChosen, false, true, kChosen},
      {kChosen, true, false, kOpened},
      {"", false, false, kOpened},  // cancelled
  };
  for (const Case& c : cases) {
    // Save As itself, and Save of a list without a file, which is Save As: a cancelled choice
    // or a failed write is no save.
    for (const bool by_save : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.chosen.toStdString() << c.write_fails << by_save);
      files = MemoryStateFiles();
      window = ScriptedWindow();
      // Clear leaves a list with no file, so Save has to go through the choice of a path just as
      // SaveAs does.
      if (by_save)
        list.Clear();
      else
        OpenList();
      files.text = "B";
      // Only the chosen path fails, so a list opened from kOpened can keep that file.
      files.unwritable = c.write_fails ? kChosen : QString();
      window.save_path = c.chosen;

      EXPECT_EQ(by_save ? list.Save(files) : list.SaveAs(files), c.saved);
      EXPECT_EQ(window.choices, 1);
      // A list that never had a file keeps an empty path when its save fails; an opened list keeps
      // kOpened.
      EXPECT_EQ(list.path(), by_save && !c.saved ? QString() : c.path);
      EXPECT_EQ(window.saved_as, c.saved ? std::vector<QString>{kChosen} : std::vector<QString>{});
      EXPECT_EQ(window.errors, c.write_fails ? 1 : 0);
      EXPECT_EQ(files.files.contains(kChosen), c.saved);
    }
  }
}

TEST_F(ListFile, SaveWritesTheListsOwnFileWithoutAsking) {
  OpenList();
  files.text = "B";
  EXPECT_TRUE(list.Save(files));
  EXPECT_EQ(files.files.at(kOpened), "B");
  EXPECT_EQ(window.choices, 0);

  files.text = "C";
  files.unwritable = kOpened;
  // The window's answer is still the default No, so the prompt below lets the list go without
  // saving.
  EXPECT_FALSE(list.Save(files));
  EXPECT_EQ(window.errors, 1);
  EXPECT_TRUE(list.PromptSave(files, false)) << "answered No";
  EXPECT_EQ(window.asked, std::vector<QString>{kOpened}) << "the failed write left it changed";
}

TEST_F(ListFile, AFileThatFailsToOpenLeavesTheOpenListAsItWas) {
  OpenList();
  // Open on a path missing from the files map throws, and the test expects path and changed state
  // to stay as they were.
  EXPECT_THROW(list.Open(files, QStringLiteral("/lists/gone.nmv4")), std::runtime_error);
  EXPECT_EQ(list.path(), kOpened);
  EXPECT_TRUE(list.PromptSave(files, false));
  EXPECT_TRUE(window.asked.empty()) << "still unchanged";

  // A file that opens is the list's, as it was read.
  const QString other = QStringLiteral("/lists/c.nmv4");
  files.files[other] = "C";
  // files.text differs from the other file's "C" before the open, yet no question is expected
  // afterwards: the list counts as matching the file that Open read.
  files.text = "B";
  list.Open(files, other);
  EXPECT_EQ(list.path(), other);
  EXPECT_TRUE(list.PromptSave(files, false));
  EXPECT_TRUE(window.asked.empty());
}

TEST_F(ListFile, ClearingLeavesAListThatNeverHadAFile) {
  OpenList();
  list.Clear();
  EXPECT_EQ(list.path(), QString());
  list.PromptSave(files, false);
  // A list without a file is still asked about, under an empty path.
  EXPECT_EQ(window.asked, std::vector<QString>{QString()});
}

// The last session's file, compared by the bytes it holds now.
TEST_F(ListFile, ARestoredFileIsComparedWithWhatItHoldsNow) {
  numerel_test::TempDir folder;
  // Writes a real file, because Restore is given a path and the comparison goes by what that file
  // holds on disk.
  const QString path = QString::fromStdString(folder.write("a.nmv4", "A").string());
  struct Case {
    QString restored;
    std::string text;
    std::optional<QString> asked;
  };
  const Case cases[] = {
      {path, "A", std::nullopt},
      {path, "B", path},
      {path + "-gone", "A", path + "-gone"},  // unreadable: as if empty
      {"", "A", QString()},
  };
  for (const Case& c : cases) {
    list.Clear();
    window.asked.clear();
    list.Restore(c.restored);
    files.text = c.text;
    // The path is kept as restored even when the file cannot be read.
    EXPECT_EQ(list.path(), c.restored);
    list.PromptSave(files, false);
    EXPECT_EQ(window.asked, c.asked ? std::vector<QString>{*c.asked} : std::vector<QString>{})
        << c.restored.toStdString() << ' ' << c.text;
  }
}

}  // namespace
}  // namespace numdesk
