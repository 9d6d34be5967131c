// The user's Run action and document renaming around a handed-over task, without pages: the
// task's choices are undone before the settings are written, except where the user has
// chosen again since.
#include "settings/task_choices.hpp"

#include <optional>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

constexpr int kLabels = 1068, kStampAll = 1067, kUndo = 1069;
constexpr std::int32_t kRenameByPattern = 1, kKeepNames = 0;

// The two choices as plain values; keeping the names is choice 0.
class Choices : public TaskChoiceControls {
 public:
  int RunAction() const override { return action; }
  void SelectRunAction(int id) override { action = id; }
  std::int32_t DocumentChoice() const override { return renaming; }
  void SelectDocumentChoice(std::int32_t choice) override { renaming = choice; }
  void KeepDocumentNames() override { renaming = kKeepNames; }

  int action = kLabels;
  std::int32_t renaming = kRenameByPattern;
};

TEST(TaskChoices, TheTasksChoicesGoBackUnlessTheUserChoseAgainSince) {
  struct Case {
    const char* why;
    int user_action_after;  // 0: the user left it
    std::optional<std::int32_t> user_renaming_after;
    int action;  // after Restore
    std::int32_t renaming;
  };
  const Case cases[] = {
      {"untouched", 0, {}, kLabels, kRenameByPattern},
      {"action chosen again", kUndo, {}, kUndo, kRenameByPattern},
      {"renaming chosen again", 0, 2, kLabels, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Choices controls;
    TaskChoices choices(controls);
    // A stamp task: its action, then the names kept.
    choices.SelectRunAction(kStampAll);
    choices.KeepDocumentNames();
    ASSERT_EQ(controls.action, kStampAll);
    ASSERT_EQ(controls.renaming, kKeepNames);
    if (c.user_action_after != 0) controls.action = c.user_action_after;
    if (c.user_renaming_after) controls.renaming = *c.user_renaming_after;

    choices.Restore();
    EXPECT_EQ(controls.action, c.action);
    EXPECT_EQ(controls.renaming, c.renaming);
  }
}

TEST(TaskChoices, ASecondTaskKeepsTheUsersChoicesOfBeforeTheFirst) {
  Choices controls;
  TaskChoices choices(controls);
  choices.Restore();
  EXPECT_EQ(controls.action, kLabels) << "nothing to restore before a task";

  choices.SelectRunAction(kStampAll);
  choices.KeepDocumentNames();
  choices.SelectRunAction(kUndo);  // an undo task after the stamp task
  choices.Restore();
  EXPECT_EQ(controls.action, kLabels);
  EXPECT_EQ(controls.renaming, kRenameByPattern);

  // Restored once: the next task notes the choices anew.
  controls.action = kUndo;
  choices.SelectRunAction(kStampAll);
  choices.Restore();
  EXPECT_EQ(controls.action, kUndo);
}

TEST(TaskChoices, NoActionCheckedBeforeTheTaskLeavesTheTasksAction) {
  Choices controls;
  controls.action = 0;
  TaskChoices choices(controls);
  choices.SelectRunAction(kUndo);
  choices.Restore();
  EXPECT_EQ(controls.action, kUndo);
}

}  // namespace
}  // namespace numdesk
