/*
 * Notes the user's Run action and document choice once, before a task's first change. Restore puts
 * back each one whose task value still stands, then forgets the note so that the next task notes
 * afresh.
 */
#include "settings/task_choices.hpp"

namespace numdesk {

void TaskChoices::SelectRunAction(int action) {
  KeepUserChoices();
  controls_.SelectRunAction(action);
  chosen_->task_action = action;
}

void TaskChoices::KeepDocumentNames() {
  KeepUserChoices();
  controls_.KeepDocumentNames();
  chosen_->task_renaming = controls_.DocumentChoice();
}

void TaskChoices::Restore() {
  if (!chosen_) return;
  // What the user changed since stays as the user left it.
  if (chosen_->user_action != 0 && controls_.RunAction() == chosen_->task_action)
    controls_.SelectRunAction(chosen_->user_action);
  if (controls_.DocumentChoice() == chosen_->task_renaming)
    controls_.SelectDocumentChoice(chosen_->user_renaming);
  chosen_.reset();
}

void TaskChoices::KeepUserChoices() {
  if (chosen_) return;
  const int action = controls_.RunAction();
  const std::int32_t renaming = controls_.DocumentChoice();
  // Both pairs start equal, so a choice the task never touched restores to itself.
  chosen_ = Chosen{action, action, renaming, renaming};
}

}  // namespace numdesk
