// The task handed over on the command line, without a window: read from a real settings key in
// a folder of the test's own, run through steps that record what the wizard would do.
#include "shell/command_line_task.hpp"

#include <stdlib.h>

#include <QFile>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_writes.hpp"
#include "numerel_test/temp_dir.hpp"
#include "settings/registry.hpp"
#include "shell/handed_over_tasks.hpp"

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
  bool IsBusy() override { return busy; }
  void OpenListFile(const QString& path) override { Record("open " + path); }
  bool MayReplaceList() override {
    Record(QStringLiteral("ask"));
    if (on_ask) on_ask();
    return may_replace;
  }
  void ReplaceListWith(const QString& document, std::optional<std::int32_t> page_count,
                       bool count) override {
    Record(QStringLiteral("list %1 %2")
               .arg(document, page_count ? QString::number(*page_count)
                                         : QString::fromLatin1(count ? "counted" : "uncounted")));
  }
  void PrepareStamp() override { Record(QStringLiteral("stamp")); }
  void StartUndo() override { Record(QStringLiteral("undo")); }
  void TellTaskNotTaken(const QString& document, const QString& settings_file) override {
    Record(QStringLiteral("not taken %1 from %2").arg(document, settings_file));
  }

  bool busy = false;
  bool may_replace = true;
  std::function<void()> on_ask;  // runs while the save question is up
  std::vector<std::string> done;

 private:
  void Record(const QString& step) { done.push_back(step.toStdString()); }
};

class HandedOverTasks : public testing::Test {
 protected:
  void TearDown() override { QFile::remove(registry.FileName()); }
  void HandOver(const QString& path, std::int32_t todo,
                std::optional<std::int32_t> pages = std::nullopt) {
    ASSERT_TRUE(QueueHandedOverTask(registry, {path, todo, pages}));
  }

  CVORegistry registry{QStringLiteral("Tallowmere"), QStringLiteral("NumerelTaskTest"),
                       QStringLiteral("1.0"), true};
  RecordedSteps steps;
  CommandLineTask task{registry, steps};
};

const QString kDocument = QStringLiteral("/docs/r\u00e9port.pdf");
const QString kOpenList = QStringLiteral("/lists/open.nmv4");

TEST_F(HandedOverTasks, TheTodoSaysWhatIsDoneWithTheFile) {
  struct Case {
    const char* why;
    QString path;
    std::int32_t todo;
    std::optional<std::int32_t> pages;
    bool busy;
    bool may_replace;
    std::vector<std::string> done;
    bool waits;  // the task stays in the key
  };
  const std::string list_of_one = "list /docs/r\u00e9port.pdf";
  const Case cases[] = {
      {"open", kDocument, 0, {}, false, true, {"open /docs/r\u00e9port.pdf"}, false},
      {"stamp", kDocument, 1, 12, false, true, {"ask", list_of_one + " 12", "stamp"}, false},
      {"stamp, page count 0",
       kDocument,
       1,
       0,
       false,
       true,
       {"ask", list_of_one + " 0", "stamp"},
       false},
      {"stamp, no page count",
       kDocument,
       1,
       {},
       false,
       true,
       {"ask", list_of_one + " counted", "stamp"},
       false},
      {"undo, no page count",
       kDocument,
       2,
       {},
       false,
       true,
       {"ask", list_of_one + " uncounted", "undo"},
       false},
      {"stamp, list kept", kDocument, 1, 12, false, false, {"ask"}, false},
      {"undo, list kept", kDocument, 2, 3, false, false, {"ask"}, false},
      {"unknown todo", kDocument, 7, 1, false, true, {}, false},
      {"the list already open", kOpenList, 0, {}, false, true, {}, false},
      {"a run is busy", kDocument, 1, 12, true, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ForgetHandedOverTasks(registry);
    steps = RecordedSteps();
    steps.busy = c.busy;
    steps.may_replace = c.may_replace;
    HandOver(c.path, c.todo, c.pages);
    EXPECT_EQ(task.Peek(), c.todo == 0 ? CommandLineTask::Waiting::kKeepsList
                                       : CommandLineTask::Waiting::kReplacesList);

    EXPECT_FALSE(task.Run(kOpenList)) << "nothing else waits";
    EXPECT_EQ(steps.done, c.done);
    EXPECT_EQ(PeekHandedOverTask(registry).has_value(), c.waits);
    // Taken once: a second run finds nothing, unless the task waited.
    steps.busy = false;
    steps.done.clear();
    task.Run(kOpenList);
    EXPECT_EQ(steps.done.empty(), !c.waits);
    EXPECT_EQ(task.Peek(), CommandLineTask::Waiting::kNone);
  }
}

// Later starts while a task waits at the save question: each task keeps its own file, todo
// and page count, and the new ones wait their turn, oldest first.
TEST_F(HandedOverTasks, TasksThatArriveWhileOneWaitsAreQueuedWhole) {
  ForgetHandedOverTasks(registry);
  HandOver(kDocument, 1, 12);
  steps.on_ask = [&] {
    steps.on_ask = nullptr;
    HandOver(QStringLiteral("/docs/second.pdf"), 2, 3);
    HandOver(kOpenList + QStringLiteral(".other"), 0);
  };
  EXPECT_TRUE(task.Run(kOpenList)) << "more wait";
  EXPECT_TRUE(task.Run(kOpenList));
  EXPECT_FALSE(task.Run(kOpenList));
  EXPECT_EQ(steps.done, (std::vector<std::string>{"ask", "list /docs/r\u00e9port.pdf 12", "stamp",
                                                  "ask", "list /docs/second.pdf 3", "undo",
                                                  "open /lists/open.nmv4.other"}));
  // A task record is read whole, whatever its path holds.
  const QString odd = QStringLiteral("/docs/two\nlines 1 2.pdf");
  HandOver(odd, 1, -5);
  EXPECT_EQ(TakeHandedOverTask(registry), (HandedOverTask{odd, 1, -5}));
  EXPECT_EQ(TakeHandedOverTask(registry), std::nullopt);
}

// A settings file that cannot be written keeps every task in it: the oldest is not carried
// out (it would be again at every hand-over), and the user hears of it once.
TEST_F(HandedOverTasks, ATaskThatCannotBeTakenOffTheQueueIsNotRunAndToldOnce) {
  ForgetHandedOverTasks(registry);
  HandOver(kDocument, 1, 12);
  HandOver(QStringLiteral("/docs/second.pdf"), 2, 3);
  const std::filesystem::path file = registry.FileName().toStdString();
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  {
    const numdesk_test::ScopedFileModesApply modes;
    EXPECT_FALSE(task.Run(kOpenList));
    EXPECT_FALSE(task.Run(kOpenList));
  }
  EXPECT_EQ(steps.done,
            (std::vector<std::string>{"not taken /docs/r\u00e9port.pdf from " + file.string()}));
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace numdesk
