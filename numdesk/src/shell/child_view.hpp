#pragma once
// The wizard view inside the main window: the five pages behind tabs along the bottom edge,
// the commands that concern the whole wizard (document-list files and their recent list, the
// edit commands for the focused box, options, help, the web site), the pages' saved state,
// and the task handed over on the command line.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/command_line_task.hpp"
#include "settings/document_list_file.hpp"
#include "settings/page_state_files.hpp"
#include "shell/recent_list.hpp"
#include "resources/version_info.hpp"

class QMenu;
class QTabWidget;

namespace numdesk {

class CBatesPage;
class CListPage;
class CRenamePage;
class CRunPage;
class CWelcomePage;

// The two switches of the options dialog.
struct OptionsValues {
  std::int32_t advanced_renaming = 0;
  std::int32_t label_layout = 0;
};

class CChildView : public QWidget, private ListFileWindow, private CommandLineTaskSteps {
  Q_OBJECT

 public:
  enum Tab { kAboutTab = 0, kBatesTab = 1, kDocumentsTab = 2, kRenameTab = 3, kRunTab = 4, kTabCount = 5 };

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

  int CurrentTab() const;
  const QString& current_path() const { return list_file_.path(); }
  CListPage& list_page() const { return *list_page_; }
  CBatesPage& bates_page() const { return *bates_page_; }
  CRunPage& run_page() const { return *run_page_; }
  CRenamePage& rename_page() const { return *rename_page_; }
  CWelcomePage& welcome_page() const { return *welcome_page_; }
  const RecentList& recent_list() const { return recent_; }

  // What tests and later dialogs replace: the pages' state files, the options dialog (which
  // returns the values on OK) and the file dialogs (which return an empty path on Cancel).
  void SetStateFiles(std::unique_ptr<PageStateFiles> files) { state_files_ = std::move(files); }
  void SetOptionsDialog(std::function<std::optional<OptionsValues>(const OptionsValues&)> dialog) {
    options_dialog_ = std::move(dialog);
  }
  enum class FileDialog { kOpen, kSaveAs };
  void SetFileDialog(std::function<QString(FileDialog)> dialog) { file_dialog_ = std::move(dialog); }

 protected:
  bool event(QEvent* event) override;

 private:
  void EnsureRestored();
  void ShowPage(int index);
  void OnTabChanged(int index);
  void FocusCurrentPage();
  void SetTitle();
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

  // ListFileWindow
  Answer AskToSave(const QString& path) override;
  QString ChooseSavePath() override;
  void ShowSaveError(const std::exception& error) override;
  void SavedAs(const QString& path) override;

  // CommandLineTaskSteps
  bool RunIsBusy() override;
  void OpenListFile(const QString& path) override;
  bool MayReplaceList() override;
  void ReplaceListWith(const QString& document, std::optional<std::int32_t> page_count,
                       bool count) override;
  void PrepareStamp() override;
  void StartUndo() override;
  int CheckedRunAction() const;
  // Notes the user's own Run action and document renaming before a task's first change.
  void KeepUserChoices();
  // The user's choices back where a task's still stand, so that the settings keep them.
  void RestoreUserChoices();

  // Pages in the order they are created.
  CBatesPage* bates_page_;
  CRunPage* run_page_;
  CListPage* list_page_;
  CWelcomePage* welcome_page_;
  CRenamePage* rename_page_;
  QTabWidget* tabs_;
  RecentList recent_;

  bool state_restored_ = false;
  bool task_running_ = false;  // a handed-over task is being carried out
  // What a task replaced: the Run page's action and the Rename page's document choice, and
  // what the task set them to.
  struct TaskChoices {
    int user_action, task_action;
    std::int32_t user_renaming, task_renaming;
  };
  std::optional<TaskChoices> task_choices_;
  DocumentListFile list_file_{*this};
  std::int32_t advanced_renaming_ = 0;

  std::unique_ptr<PageStateFiles> state_files_;
  std::function<std::optional<OptionsValues>(const OptionsValues&)> options_dialog_;
  std::function<QString(FileDialog)> file_dialog_;
};

}  // namespace numdesk
