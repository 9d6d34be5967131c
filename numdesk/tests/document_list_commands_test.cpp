// The wizard's document-list commands without a window: what each asks, shows and changes,
// in order, through a window that records it; the pages' state is kept in memory.
#include "settings/document_list_commands.hpp"

#include <QFile>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "memory_state_files.hpp"
#include "settings/registry.hpp"

namespace numdesk {
namespace {

using Answer = ListFileWindow::Answer;
using FileChoice = ListCommandWindow::FileChoice;
using testing::MemoryStateFiles;

// Answers as scripted and notes what the commands did to the window, one line each.
class RecordingWindow : public ListCommandWindow {
 public:
  // Each override adds one line to done; the only values it returns are the scripted answer, the
  // chosen paths and the count failure.
  void EnsureRestored() override { Note("restore"); }
  bool ListIsEmpty() override { return empty; }
  void ClearPages() override { Note("clear"); }
  void ShowDocuments() override { Note("documents"); }
  void SetTitle(const QString& title) override { Note("title " + title); }
  Answer AskToSave(const QString& question) override {
    Note("ask " + question);
    return answer;
  }
  QString ChooseFile(FileChoice choice) override {
    Note(choice == FileChoice::kOpen ? "choose open" : "choose save");
    // An empty path here means the user cancelled the file dialog.
    return choice == FileChoice::kOpen ? open_path : save_path;
  }
  void ShowError(const QString& text) override { Note("error " + text); }
  void ShowNotice(const QString& text) override { Note("notice " + text); }
  void AddRecent(const QString& path) override { Note("recent " + path); }
  // std::exchange hands over the failure and leaves it empty, so a failure is reported only once.
  QString TakeCountFailure() override { return std::exchange(count_failure, QString()); }

  bool empty = false;
  Answer answer = Answer::kNo;
  QString open_path, save_path, count_failure;
  std::vector<std::string> done;

 private:
  void Note(const QString& what) { done.push_back(what.toStdString()); }
};

const QString kOpened = QStringLiteral("/lists/a.nmv4");
const QString kOther = QStringLiteral("/lists/b.nmv4");
// The unnamed question has no space after "changed."; the named one does, and the comparisons are
// exact.
const std::string kAskUnnamed = "ask This document list has changed.\r\n\r\nSave it?";

class ListCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before ownership moves into commands. It stays valid for as long as
    // the fixture lives, so tests can keep scripting the files.
    auto owned = std::make_unique<MemoryStateFiles>();
    files = owned.get();
    files->files = {{kOpened, "A"}, {kOther, "A"}};
    commands.SetStateFiles(std::move(owned));
  }
  // kOpened is the list's file, and the list has changed since: the question comes.
  void OpenChanged() {
    // Opens kOpened with errors shown. The in-memory state is then set to B while the file holds
    // A, and the record is cleared so that only later steps count.
    ASSERT_TRUE(commands.OpenList(kOpened, false, true));
    files->text = "B";
    window.done.clear();
  }

  RecordingWindow window;
  // Declared after window, because members are built in declaration order and commands keeps a
  // reference to window.
  DocumentListCommands commands{window};
  MemoryStateFiles* files = nullptr;
};

TEST_F(ListCommands, NewAndOpenGoOnOnlyWhereTheSaveQuestionLetsThem) {
  const std::string ask_named =
      "ask This document list has changed. \r\n\r\nSave it to " + kOpened.toStdString() + "?";
  struct Case {
    const char* why;
    bool open;  // else New
    bool opened_first;
    Answer answer;
    QString chosen;  // by the file dialog
    std::vector<std::string> done;
  };
  // Traces: Cancel stops right after the question. Yes asks for a save path, and an empty one
  // stops. No clears the pages for New, or asks for a file for Open and, once one is chosen,
  // records it as recent and shows it.
  const Case cases[] = {
      {"New, Cancel", false, false, Answer::kCancel, {}, {"restore", kAskUnnamed}},
      {"New, Yes, Save As cancelled",
       false,
       false,
       Answer::kYes,
       {},
       {"restore", kAskUnnamed, "restore", "choose save"}},
      {"New, No",
       false,
       true,
       Answer::kNo,
       {},
       {"restore", ask_named, "clear", "title Numerel", "documents"}},
      {"Open, Cancel", true, true, Answer::kCancel, kOther, {"restore", ask_named}},
      {"Open, No, dialog cancelled",
       true,
       false,
       Answer::kNo,
       {},
       {"restore", kAskUnnamed, "choose open"}},
      {"Open, No",
       true,
       false,
       Answer::kNo,
       kOther,
       {"restore", kAskUnnamed, "choose open", "recent /lists/b.nmv4", "documents",
        "title Numerel - b.nmv4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case starts with no list file unless opened_first makes kOpened the list's file.
    commands.Clear();
    if (c.opened_first) OpenChanged();
    files->text = "B";
    window.done.clear();
    window.answer = c.answer;
    window.open_path = c.chosen;
    window.save_path = c.chosen;

    c.open ? commands.Open() : commands.New();
    EXPECT_EQ(window.done, c.done);
    // Only the two preset files exist afterwards, so no case wrote one.
    EXPECT_EQ(files->files.size(), 2u) << "nothing saved";
  }
}

TEST_F(ListCommands, AFailedOpenIsShownWithItsPathAndKeepsTheOpenFile) {
  OpenChanged();
  // Without show-errors a failed open returns false silently; with it, the error names the path,
  // then CR LF and the cause, and the open list stays kOpened.
  EXPECT_FALSE(commands.OpenList(QStringLiteral("/lists/gone.nmv4"), false, false));
  EXPECT_TRUE(window.done.empty()) << "nothing shown without show-errors";
  EXPECT_FALSE(commands.OpenList(QStringLiteral("/lists/gone.nmv4"), false, true));
  EXPECT_EQ(window.done, std::vector<std::string>{
                             "error Error while trying to open /lists/gone.nmv4\r\ncannot read"});
  EXPECT_EQ(commands.path(), kOpened);

  // Asked first, Cancel stops the open before the file is read.
  window.done.clear();
  window.answer = Answer::kCancel;
  EXPECT_FALSE(commands.OpenList(kOther, true, true));
  EXPECT_EQ(commands.path(), kOpened);
}

TEST_F(ListCommands, AFailedWriteIsShownAndIsNoSave) {
  OpenChanged();
  // The write to kOpened fails, so Save returns false, shows the error and leaves the file holding
  // A.
  files->unwritable = kOpened;
  EXPECT_FALSE(commands.Save());
  EXPECT_EQ(window.done, (std::vector<std::string>{
                             "restore", "error Unexpected error while saving:\r\ncannot write"}));
  EXPECT_EQ(files->files.at(kOpened), "A");

  // Save As to another file makes it the list's, a recent entry and the title.
  window.done.clear();
  // SaveAs asks for a path, writes the current state B to it, and makes it the list's file, a
  // recent entry and the title.
  window.save_path = QStringLiteral("/lists/c.nmv4");
  EXPECT_TRUE(commands.SaveAs());
  EXPECT_EQ(window.done,
            (std::vector<std::string>{"restore", "restore", "choose save", "recent /lists/c.nmv4",
                                      "title Numerel - c.nmv4"}));
  EXPECT_EQ(files->files.at(QStringLiteral("/lists/c.nmv4")), "B");
}

TEST_F(ListCommands, ARecentEntryOpensUnlessItIsTheOpenListOrHasNoPath) {
  OpenChanged();
  // Opening the list already open, or an empty path, only restores the window and asks nothing.
  commands.OpenRecent(kOpened);
  commands.OpenRecent(QString());
  EXPECT_EQ(window.done, (std::vector<std::string>{"restore", "restore"}));

  window.answer = Answer::kNo;
  commands.OpenRecent(kOther);
  EXPECT_EQ(commands.path(), kOther);
  EXPECT_EQ(window.done, (std::vector<std::string>{
                             "restore", "restore", "restore",
                             "ask This document list has changed. \r\n\r\nSave it to " +
                                 kOpened.toStdString() + "?",
                             "recent /lists/b.nmv4", "documents", "title Numerel - b.nmv4"}));
}

// A list the engines could not count is said at once after an open (with show-errors only),
// and as a notice that waits for nobody after the restore.
TEST_F(ListCommands, ACountThatFailedIsAnErrorAfterAnOpenAndANoticeAfterTheRestore) {
  // Without show-errors the failure is still taken but not shown; with show-errors it ends the
  // record as an error.
  window.count_failure = QStringLiteral("No engine found");
  ASSERT_TRUE(commands.OpenList(kOpened, false, false));
  EXPECT_EQ(window.count_failure, QString()) << "taken, not kept for later";
  window.count_failure = QStringLiteral("No engine found");
  ASSERT_TRUE(commands.OpenList(kOther, false, true));
  EXPECT_EQ(window.done.back(), "error No engine found");

  CVORegistry registry(QStringLiteral("Tallowmere"), QStringLiteral("NumerelListCommandsTest"),
                       QStringLiteral("1.0"), true);
  // RestoreState reads the list file named under "file" in the registry. The count failure becomes
  // a notice, followed by that file's title.
  files->files[QStringLiteral("/settings")] = "S";
  ASSERT_TRUE(registry.SetString(QStringLiteral("file"), kOpened));
  window.done.clear();
  window.count_failure = QStringLiteral("No engine found");
  commands.RestoreState(registry, false);
  EXPECT_EQ(window.done,
            (std::vector<std::string>{"notice No engine found", "title Numerel - a.nmv4"}));
  EXPECT_EQ(commands.path(), kOpened);

  // After Clear the list has no file, so SaveState writes the state T to /settings and stores an
  // empty "file". The registry's file is then removed so the test leaves nothing behind.
  commands.Clear();
  files->text = "T";
  commands.SaveState(registry);
  EXPECT_EQ(files->files.at(QStringLiteral("/settings")), "T");
  EXPECT_EQ(registry.GetString(QStringLiteral("file")), QString());
  QFile::remove(registry.FileName());
}

}  // namespace
}  // namespace numdesk
