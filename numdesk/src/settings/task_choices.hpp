#pragma once
// The user's own choices around a handed-over task. A stamp or undo task picks the Run page's
// action and the Rename page's document choice for itself; these last for the task only, so
// the user's are noted before the task's first change and put back before the settings are
// written, except where the user has changed them since.
#include <cstdint>
#include <optional>

namespace numdesk {

// The two choices as the pages hold them.
class TaskChoiceControls {
 public:
  virtual ~TaskChoiceControls() = default;
  // The Run page's checked action; 0 when none is.
  virtual int RunAction() const = 0;
  virtual void SelectRunAction(int action) = 0;
  virtual std::int32_t DocumentChoice() const = 0;
  virtual void SelectDocumentChoice(std::int32_t choice) = 0;
  // The Rename page keeps the documents' names.
  virtual void KeepDocumentNames() = 0;
};

class TaskChoices {
 public:
  explicit TaskChoices(TaskChoiceControls& controls) : controls_(controls) {}

  // The task's Run action.
  void SelectRunAction(int action);
  // The task keeps the documents' names.
  void KeepDocumentNames();
  // The user's choices back where the task's still stand; nothing when no task chose.
  void Restore();

 private:
  // Notes the user's choices before a task's first change.
  void KeepUserChoices();

  TaskChoiceControls& controls_;
  // What a task replaced, and what it set in their place.
  struct Chosen {
    int user_action, task_action;
    std::int32_t user_renaming, task_renaming;
  };
  std::optional<Chosen> chosen_;
};

}  // namespace numdesk
