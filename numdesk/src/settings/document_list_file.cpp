#include "settings/document_list_file.hpp"

#include "settings/file_bytes.hpp"

namespace numdesk {

void DocumentListFile::Restore(const QString& path) {
  path_ = path;
  if (!path_.isEmpty()) snapshot_ = ReadFileBytes(path_);
}

void DocumentListFile::Open(PageStateFiles& files, const QString& path) {
  files.Load(path, false, true);
  path_ = path;
  snapshot_ = files.Text();
}

void DocumentListFile::Clear() {
  path_.clear();
  snapshot_.clear();
}

bool DocumentListFile::PromptSave(PageStateFiles& files, bool list_is_empty) {
  if (list_is_empty) return true;
  try {
    if (files.Text() == snapshot_) return true;
  } catch (const std::exception&) {
    // Unknown whether it changed: ask.
  }
  switch (window_.AskToSave(path_)) {
    case ListFileWindow::Answer::kYes: return path_.isEmpty() ? SaveAs(files) : Save(files);
    case ListFileWindow::Answer::kNo: return true;
    case ListFileWindow::Answer::kCancel: break;
  }
  return false;
}

bool DocumentListFile::Save(PageStateFiles& files) {
  if (path_.isEmpty()) return SaveAs(files);
  try {
    snapshot_ = files.Write(path_);
    return true;
  } catch (const std::exception& error) {
    window_.ShowSaveError(error);
    return false;
  }
}

bool DocumentListFile::SaveAs(PageStateFiles& files) {
  const QString path = window_.ChooseSavePath();
  // A cancelled dialog saved nothing: a command waiting on the save must not discard the list.
  if (path.isEmpty()) return false;
  try {
    // The list takes the new file only once it is written: after a failure, Save still writes
    // the file the list had, and the title and the recent list name that one.
    snapshot_ = files.Write(path);
    path_ = path;
    window_.SavedAs(path_);
    return true;
  } catch (const std::exception& error) {
    window_.ShowSaveError(error);
    return false;
  }
}

}  // namespace numdesk
