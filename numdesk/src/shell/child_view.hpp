#pragma once
// The wizard view inside the main window: the five pages behind tabs along the bottom edge,
// the commands that concern the whole wizard (document-list files and their recent list, the
// edit commands for the focused box, options, help, the web site), the pages' saved state,
// and the task handed over on the command line.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "resources/version_info.hpp"
#include "settings/document_list_commands.hpp"
#include "settings/page_state_files.hpp"
#include "settings/task_choices.hpp"
#include "settings/wizard_options.hpp"
#include "shell/command_line_task.hpp"
#include "shell/recent_list.hpp"

class QMenu;
class QTabWidget;

namespace numdesk {

class CBatesPage;
class CListPage;
class CRenamePage;
class CRunPage;
class CWelcomePage;

// The view shows and forwards: the list commands, the task's choices, the options and the
// edit commands' routing are plain classes beside it, which it serves through its adapters
// (child_view_adapters.hpp).
class CChildView : public QWidget {
  Q_OBJECT

 public:
  enum Tab {
    kAboutTab = 0,
    kBatesTab = 1,
    kDocumentsTab = 2,
    kRenameTab = 3,
    kRunTab = 4,
    kTabCount = 5
  };

  // `file_menu` receives the recent list.
  CChildView(const VersionInfo& version, QMenu* file_menu, QWidget* parent);
  ~CChildView() override;

  // A command routed from the main window; false when the view does not handle it.
  bool OnCommand(int id);
  // Whether the menu item of command `id` is enabled now.
  bool IsCommandEnabled(int id) const;

  bool OpenList(const QString& path, bool ask_to_save, bool show_errors);
  void ClearDocumentList();
  void RunCommandLineTask();
  void RestoreState();
  void SaveState();
  bool PromptSave();
  void OnListNew();
  void OnListOpen();
  // Whether the list was saved; without a current path Save runs Save As and reports success.
  bool OnListSave();
  // Whether the list was saved: a failed write or a cancelled dialog is false.
  bool OnListSaveAs();
  // The application is closing: the recent list is stored and the Run page asked to close.
  void OnClose();
  // Says, over the window, why the engines could not start; the restored list's count, which
  // fails for the same reason, then says nothing more.
  void ShowEngineStartFailure(const QString& text);
  // Runs of an earlier start that did not end (the program was killed or the power went): a
  // notice says so, and the Run page shows what their logs said. Once at start.
  void TellCutShortRuns();
  // Says, once, that settings of this session could not be saved; before the window goes.
  void TellUnsavedSettings();

  int CurrentTab() const;
  const QString& current_path() const { return list_commands_.path(); }
  CListPage& list_page() const { return *list_page_; }
  CBatesPage& bates_page() const { return *bates_page_; }
  CRunPage& run_page() const { return *run_page_; }
  CRenamePage& rename_page() const { return *rename_page_; }
  CWelcomePage& welcome_page() const { return *welcome_page_; }
  const RecentList& recent_list() const { return recent_; }

  // What tests and later dialogs replace: the pages' state files, the options dialog (which
  // returns the values on OK) and the file dialogs (which return an empty path on Cancel).
  void SetStateFiles(std::unique_ptr<PageStateFiles> files) {
    list_commands_.SetStateFiles(std::move(files));
  }
  void SetOptionsDialog(OptionsDialog dialog) { options_dialog_ = std::move(dialog); }
  using FileDialog = ListCommandWindow::FileChoice;
  void SetFileDialog(std::function<QString(FileDialog)> dialog) {
    file_dialog_ = std::move(dialog);
  }

 protected:
  bool event(QEvent* event) override;

 private:
  class ListWindow;
  class TaskSteps;
  class ChoiceControls;

  void EnsureRestored();
  void ShowPage(int index);
  void OnTabChanged(int index);
  void FocusCurrentPage();
  void AddRecent(const QString& path);
  void LoadRecent();
  void SaveRecent();
  void OpenRecent(int id);
  void OnOptions();
  std::optional<OptionsValues> AskOptions(const OptionsValues& now);
  void ApplyAdvancedRenaming(bool on);
  bool OnEditCommand(int id);
  QWidget* FocusedNumberBox() const;
  QString ChooseFile(FileDialog dialog);
  void ShowError(const QString& text);
  // A warning that waits for nobody.
  void ShowNotice(const QString& text);
  // The task's steps that only show: the Bates page waits for the stamp, the undo starts.
  void PrepareStamp();
  void StartUndo();
  // A task held back by the dialog that is up is run once that dialog has gone.
  void RunTaskAfterDialog();

  // Pages in the order they are created.
  CBatesPage* bates_page_;
  CRunPage* run_page_;
  CListPage* list_page_;
  CWelcomePage* welcome_page_;
  CRenamePage* rename_page_;
  QTabWidget* tabs_;
  RecentList recent_;

  bool state_restored_ = false;
  QString engine_start_failure_;
  bool task_running_ = false;  // a handed-over task is being carried out
  std::int32_t advanced_renaming_ = 0;

  const std::unique_ptr<ListWindow> list_window_;
  const std::unique_ptr<TaskSteps> task_steps_;
  const std::unique_ptr<ChoiceControls> choice_controls_;
  DocumentListCommands list_commands_;
  TaskChoices task_choices_;
  CommandLineTask command_line_task_;
  QPointer<QWidget> task_waits_for_;  // the dialog a waiting task is to follow

  OptionsDialog options_dialog_;
  std::function<QString(FileDialog)> file_dialog_;
};

}  // namespace numdesk
