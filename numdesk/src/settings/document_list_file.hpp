#pragma once
// The document-list file the wizard has open: its path, empty while the list has none, and the
// text it held when last read or written, which tells whether the list has changed since. The
// pages' state goes through PageStateFiles; questions and failures go to the window.
#include <QString>

#include <exception>
#include <string>

#include "settings/page_state_files.hpp"

namespace numdesk {

// What the list file needs of the window that shows it.
class ListFileWindow {
 public:
  enum class Answer { kYes, kNo, kCancel };

  virtual ~ListFileWindow() = default;
  // Whether to save the changed list before it goes; `path` is empty for a list never saved.
  virtual Answer AskToSave(const QString& path) = 0;
  // Where to save the list; empty when the user cancels.
  virtual QString ChooseSavePath() = 0;
  virtual void ShowSaveError(const std::exception& error) = 0;
  // The list was written to a newly chosen file at `path`.
  virtual void SavedAs(const QString& path) = 0;
};

class DocumentListFile {
 public:
  explicit DocumentListFile(ListFileWindow& window) : window_(window) {}

  const QString& path() const { return path_; }

  // The file the last session had open, with the bytes it holds now; a file that cannot be
  // read counts as empty.
  void Restore(const QString& path);
  // Reads the pages' state from the list file at `path`. Failures are exceptions and keep the
  // open file as it was.
  void Open(PageStateFiles& files, const QString& path);
  // The list has no file any more.
  void Clear();

  // Whether the list may go: it is empty, unchanged since its file was read or written, or
  // the user says No, or Yes and it is saved. Cancel keeps it.
  bool PromptSave(PageStateFiles& files, bool list_is_empty);
  // Writes the list to its file; without one, Save As runs and its result is Save's. A failed
  // write is shown and false.
  bool Save(PageStateFiles& files);
  // Writes the list to a file the user chooses, which is then the list's file. A cancelled
  // choice or a failed write is false and leaves the list's file as it was.
  bool SaveAs(PageStateFiles& files);

 private:
  ListFileWindow& window_;
  QString path_;
  std::string snapshot_;
};

}  // namespace numdesk
