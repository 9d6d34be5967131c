#pragma once
// The wizard view as the plain classes beside it see it: the list commands' window, the
// handed-over task's steps and the choices a task changes, each forwarding to the view's
// pages and dialogs.
#include <QApplication>

#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "settings/document_list_commands.hpp"
#include "settings/task_choices.hpp"
#include "shell/child_view.hpp"
#include "shell/command_line_task.hpp"

namespace numdesk {

// The view as the list commands see it.
class CChildView::ListWindow : public ListCommandWindow {
 public:
  explicit ListWindow(CChildView& view) : view_(view) {}

  void EnsureRestored() override { view_.EnsureRestored(); }
  bool ListIsEmpty() override { return view_.list_page_->GetCount() == 0; }
  void ClearPages() override {
    view_.list_page_->Clear();
    view_.run_page_->ClearLog();
  }
  void ShowDocuments() override { view_.ShowPage(kDocumentsTab); }
  void SetTitle(const QString& title) override { view_.window()->setWindowTitle(title); }
  ListFileWindow::Answer AskToSave(const QString& question) override;
  QString ChooseFile(FileChoice choice) override { return view_.ChooseFile(choice); }
  void ShowError(const QString& text) override { view_.ShowError(text); }
  void ShowNotice(const QString& text) override { view_.ShowNotice(text); }
  void AddRecent(const QString& path) override { view_.AddRecent(path); }
  QString TakeCountFailure() override { return view_.list_page_->TakeCountFailure(); }

 private:
  CChildView& view_;
};

// The view as a handed-over task drives it.
class CChildView::TaskSteps : public CommandLineTaskSteps {
 public:
  explicit TaskSteps(CChildView& view) : view_(view) {}

  bool IsBusy() override {
    return view_.run_page_->IsBusy() || QApplication::activeModalWidget() != nullptr;
  }
  void OpenListFile(const QString& path) override { view_.OpenList(path, true, true); }
  bool MayReplaceList() override { return view_.PromptSave(); }
  void ReplaceListWith(const QString& document, std::optional<std::int32_t> page_count,
                       bool count) override {
    view_.ClearDocumentList();
    const QString failure = view_.list_page_->ReplaceWith(document, page_count, count, &view_);
    if (!failure.isEmpty()) view_.ShowError(failure);
  }
  void PrepareStamp() override { view_.PrepareStamp(); }
  void StartUndo() override { view_.StartUndo(); }
  void TellTaskNotTaken(const QString& document, const QString& settings_file) override;

 private:
  CChildView& view_;
};

// The Run page's action and the Rename page's document choice, as a task changes them.
class CChildView::ChoiceControls : public TaskChoiceControls {
 public:
  explicit ChoiceControls(CChildView& view) : view_(view) {}

  int RunAction() const override { return view_.run_page_->ChosenAction(); }
  void SelectRunAction(int action) override { view_.run_page_->SelectAction(action); }
  std::int32_t DocumentChoice() const override { return view_.rename_page_->DocumentChoice(); }
  void SelectDocumentChoice(std::int32_t choice) override {
    view_.rename_page_->SelectDocumentChoice(choice);
  }
  void KeepDocumentNames() override { view_.rename_page_->ChooseKeepDocumentNames(); }

 private:
  CChildView& view_;
};

}  // namespace numdesk
