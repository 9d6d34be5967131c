#pragma once
// The wizard's document-list commands without the window: New, Open, a recent entry, Save and
// Save As with the save question before a changed list goes, and the pages' state restored
// from the settings file at the first need and written back at the end. What the user sees
// and answers goes through ListCommandWindow.
#include <QString>

#include <exception>
#include <memory>

#include "settings/document_list_file.hpp"
#include "settings/page_state_files.hpp"

namespace numdesk {

class CVORegistry;

// What the list commands need of the wizard that shows the list.
class ListCommandWindow {
 public:
  enum class FileChoice { kOpen, kSaveAs };

  virtual ~ListCommandWindow() = default;
  // The pages hold the saved state before a command changes them.
  virtual void EnsureRestored() = 0;
  virtual bool ListIsEmpty() = 0;
  // The list's rows and the run log are emptied.
  virtual void ClearPages() = 0;
  virtual void ShowDocuments() = 0;
  virtual void SetTitle(const QString& title) = 0;
  // Yes, No or Cancel to `question`.
  virtual ListFileWindow::Answer AskToSave(const QString& question) = 0;
  // A list file the user chooses; empty when the user cancels.
  virtual QString ChooseFile(FileChoice choice) = 0;
  // A failure the user answers with OK before going on.
  virtual void ShowError(const QString& text) = 0;
  // A warning that waits for nobody.
  virtual void ShowNotice(const QString& text) = 0;
  virtual void AddRecent(const QString& path) = 0;
  // Why the list loaded last could not be counted; empty when it was. Cleared by the call.
  virtual QString TakeCountFailure() = 0;
};

class DocumentListCommands : private ListFileWindow {
 public:
  explicit DocumentListCommands(ListCommandWindow& window) : window_(window) {}

  // The pages' state files; the commands use none before they are set.
  void SetStateFiles(std::unique_ptr<PageStateFiles> files) { files_ = std::move(files); }
  // The open list file's path; empty while the list has none.
  const QString& path() const { return file_.path(); }

  // The settings file into the pages, the list too unless `skip_list`, and the list file the
  // last session had open (the registry's "file"). A count that failed is a notice. A settings
  // file that cannot be read is kept beside (damaged_copy.hpp), which a notice tells, and the
  // pages keep what they loaded before the fault.
  void RestoreState(CVORegistry& registry, bool skip_list);
  // The pages' state into the settings file and the open list file's path into "file". A
  // damaged settings file that could not be kept is not written over.
  void SaveState(CVORegistry& registry);
  // Why the settings could not be saved in this session, the settings file and `registry`;
  // said once: empty when they were saved, or when it has been said.
  QString TakeUnsavedSettings(const CVORegistry& registry);

  // Whether the list may go (DocumentListFile::PromptSave).
  bool PromptSave();
  // The list has no rows, no run log and no file.
  void Clear();
  void New();
  void Open();
  // The list file of a recent entry, unless it is the open one or the entry has no path.
  void OpenRecent(const QString& path);
  // Opens the list file at `path`, first asking to save the list with `ask_to_save`; failures
  // and a list that could not be counted are shown with `show_errors`. Whether it opened.
  bool OpenList(const QString& path, bool ask_to_save, bool show_errors);
  bool Save();
  bool SaveAs();

 private:
  void ShowTitle();

  // ListFileWindow
  Answer AskToSave(const QString& path) override;
  QString ChooseSavePath() override;
  void ShowSaveError(const std::exception& error) override;
  void SavedAs(const QString& path) override;

  ListCommandWindow& window_;
  std::unique_ptr<PageStateFiles> files_;
  DocumentListFile file_{*this};
  bool keep_settings_file_ = false;  // a damaged one that no copy keeps
  QString settings_write_failure_;
  bool told_unsaved_ = false;
};

}  // namespace numdesk
