// The task handed over on the command line, without a window: read from a real settings key in
// a folder of the test's own, run through steps that record what the wizard would do.
#include "shell/command_line_task.hpp"

#include <stdlib.h>

#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerel_test/temp_dir.hpp"
#include "settings/registry.hpp"

namespace numdesk {
namespace {

// The settings key lives under XDG_CONFIG_HOME, which Qt reads once: set before any test.
class ConfigFolder : public testing::Environment {
 public:
  void SetUp() override {
    folder_.emplace();
    ::setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<numerel_test::TempDir> folder_;
};
[[maybe_unused]] testing::Environment* const kConfigFolder =
    testing::AddGlobalTestEnvironment(new ConfigFolder);

class RecordedSteps : public CommandLineTaskSteps {
 public:
  bool RunIsBusy() override { return busy; }
  void OpenListFile(const QString& path) override { Record("open " + path); }
  bool MayReplaceList() override {
    Record(QStringLiteral("ask"));
    return may_replace;
  }
  void ReplaceListWith(const QString& document, std::int32_t page_count) override {
    Record(QStringLiteral("list %1 %2").arg(document).arg(page_count));
  }
  void PrepareStamp() override { Record(QStringLiteral("stamp")); }
  void StartUndo() override { Record(QStringLiteral("undo")); }

  bool busy = false;
  bool may_replace = true;
  std::vector<std::string> done;

 private:
  void Record(const QString& step) { done.push_back(step.toStdString()); }
};

class HandedOverTask : public testing::Test {
 protected:
  void TearDown() override { QFile::remove(registry.FileName()); }
  // What the later start writes: the file, and "todo" and "pagecount" when given.
  void HandOver(const QString& path, std::optional<std::int32_t> todo,
                std::optional<std::int32_t> pages = std::nullopt) {
    registry.SetString(QStringLiteral("nextfile"), path);
    if (todo) registry.SetDWORD(QStringLiteral("todo"), *todo);
    if (pages) registry.SetDWORD(QStringLiteral("pagecount"), *pages);
  }

  CVORegistry registry{QStringLiteral("Tallowmere"), QStringLiteral("NumerelTaskTest"),
                       QStringLiteral("1.0"), true};
  RecordedSteps steps;
  CommandLineTask task{registry, steps};
};

const QString kDocument = QStringLiteral("/docs/r\u00e9port.pdf");
const QString kOpenList = QStringLiteral("/lists/open.nmv4");

TEST_F(HandedOverTask, TheTodoSaysWhatIsDoneWithTheFile) {
  struct Case {
    const char* why;
    QString path;
    std::optional<std::int32_t> todo;
    std::optional<std::int32_t> pages;
    bool busy;
    bool may_replace;
    std::vector<std::string> done;
    bool waits;  // the task stays in the key
  };
  const std::string list_of_one = "list /docs/r\u00e9port.pdf";
  const Case cases[] = {
      {"open", kDocument, 0, {}, false, true, {"open /docs/r\u00e9port.pdf"}, false},
      {"no todo: open", kDocument, {}, {}, false, true, {"open /docs/r\u00e9port.pdf"}, false},
      {"stamp", kDocument, 1, 12, false, true, {"ask", list_of_one + " 12", "stamp"}, false},
      {"undo, no page count", kDocument, 2, {}, false, true, {"ask", list_of_one + " 1", "undo"},
       false},
      {"stamp, list kept", kDocument, 1, 12, false, false, {"ask"}, false},
      {"undo, list kept", kDocument, 2, 3, false, false, {"ask"}, false},
      {"unknown todo", kDocument, 7, 1, false, true, {}, false},
      {"the list already open", kOpenList, 0, {}, false, true, {}, false},
      {"a run is busy", kDocument, 1, 12, true, true, {}, true},
      {"no file", "", 1, 12, false, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* name : {"nextfile", "todo", "pagecount"})
      registry.DeleteValue(QString::fromLatin1(name));
    steps = RecordedSteps();
    steps.busy = c.busy;
    steps.may_replace = c.may_replace;
    HandOver(c.path, c.todo, c.pages);

    task.Run(kOpenList);
    EXPECT_EQ(steps.done, c.done);
    EXPECT_EQ(registry.GetString(QStringLiteral("nextfile")), c.waits ? c.path : QString());
    // Taken once: a second run finds nothing, unless the task waited.
    steps.busy = false;
    steps.done.clear();
    task.Run(kOpenList);
    EXPECT_EQ(steps.done.empty(), !c.waits);
  }
}

// Before the saved state loads: a stamp or an undo brings a list of its own.
TEST_F(HandedOverTask, PeekSaysWhetherATaskWaitsAndLeavesIt) {
  struct Case {
    QString path;
    std::optional<std::int32_t> todo;
    CommandLineTask::Waiting waiting;
  };
  const Case cases[] = {
      {"", 1, CommandLineTask::Waiting::kNone},
      {kDocument, 0, CommandLineTask::Waiting::kKeepsList},
      {kDocument, std::nullopt, CommandLineTask::Waiting::kKeepsList},
      {kDocument, 1, CommandLineTask::Waiting::kReplacesList},
      {kDocument, 2, CommandLineTask::Waiting::kReplacesList},
  };
  for (const Case& c : cases) {
    registry.DeleteValue(QStringLiteral("todo"));
    HandOver(c.path, c.todo);
    EXPECT_EQ(task.Peek(), c.waiting) << c.path.toStdString();
    EXPECT_EQ(registry.GetString(QStringLiteral("nextfile")), c.path);
  }
}

}  // namespace
}  // namespace numdesk
