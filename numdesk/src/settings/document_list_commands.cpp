/*
 * Runs the list commands by pairing a DocumentListFile, which holds the open path and its change
 * snapshot, with a PageStateFiles that reads and writes the pages, and reports to the user through
 * ListCommandWindow. The class is also the file's ListFileWindow, turning its questions into
 * resource-string prompts. RestoreState and SaveState bracket a session: a settings file that
 * fails to parse is copied aside, and when no copy could be made SaveState leaves it unwritten.
 * Each user command first has the pages restored, then asks whether a changed list may go.
 */
#include "settings/document_list_commands.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "resources/resource_format.hpp"
#include "resources/utf8_text.hpp"
#include "settings/damaged_copy.hpp"
#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "settings/state_file_messages.hpp"

namespace numdesk {
namespace {

// Registry value holding the open list file's path between sessions.
const QString kFileValue = QStringLiteral("file");

}  // namespace

void DocumentListCommands::RestoreState(CVORegistry& registry, bool skip_list) {
  const QString settings = files_->SettingsFilePath();
  try {
    // must_exist is false: a missing settings file loads nothing instead of raising.
    files_->Load(settings, skip_list, false);
  } catch (const nlohmann::json::exception& error) {
    // The end of the session writes over the file: what the user had stays in a copy.
    const auto copy = KeepDamagedCopy(settings);
    // Only a failed copy keeps SaveState from writing over the original.
    keep_settings_file_ = !copy.has_value();
    window_.ShowNotice(DamagedSettingsMessage(settings, copy, error));
  }
  // The restored list stays listed without counts; the user learns why, once, without
  // stopping whatever made the wizard restore.
  const QString count_failure = window_.TakeCountFailure();
  if (!count_failure.isEmpty()) window_.ShowNotice(count_failure);
  // Restore reads the file's current bytes as the snapshot, so the first PromptSave compares the
  // pages with the file as it is now.
  file_.Restore(registry.GetString(kFileValue));
  if (!file_.path().isEmpty()) ShowTitle();
}

void DocumentListCommands::SaveState(CVORegistry& registry) {
  if (!keep_settings_file_) {
    try {
      files_->WriteSettings();
    } catch (const std::exception& error) {
      settings_write_failure_ = TextFromUtf8(error.what());
    }
  }
  registry.SetString(kFileValue, file_.path());
}

QString DocumentListCommands::TakeUnsavedSettings(const CVORegistry& registry) {
  QStringList reasons;
  if (!settings_write_failure_.isEmpty()) reasons.push_back(settings_write_failure_);
  if (registry.WriteFailed())
    reasons.push_back(QStringLiteral("%1 cannot be written.").arg(registry.FileName()));
  // std::exchange returns the old flag and sets it, so the message is built on the first call that
  // has reasons and every later call returns empty.
  if (reasons.isEmpty() || std::exchange(told_unsaved_, true)) return {};
  return UnsavedSettingsMessage(reasons);
}

bool DocumentListCommands::PromptSave() { return file_.PromptSave(*files_, window_.ListIsEmpty()); }

void DocumentListCommands::Clear() {
  window_.ClearPages();
  file_.Clear();
  window_.SetTitle(LoadResourceString(61281));
}

void DocumentListCommands::New() {
  window_.EnsureRestored();
  // A cancelled question or failed save leaves the list and title untouched.
  if (!PromptSave()) return;
  Clear();
  window_.ShowDocuments();
}

void DocumentListCommands::Open() {
  window_.EnsureRestored();
  if (!PromptSave()) return;
  const QString path = window_.ChooseFile(ListCommandWindow::FileChoice::kOpen);
  if (!path.isEmpty()) OpenList(path, false, true);
}

void DocumentListCommands::OpenRecent(const QString& path) {
  window_.EnsureRestored();
  if (!path.isEmpty() && path != file_.path()) OpenList(path, true, true);
}

bool DocumentListCommands::OpenList(const QString& path, bool ask_to_save, bool show_errors) {
  if (ask_to_save && !PromptSave()) return false;
  try {
    file_.Open(*files_, path);
    window_.AddRecent(path);
    window_.ShowDocuments();
    ShowTitle();
    // The list is open; its documents wait for engines that can count them.
    const QString count_failure = window_.TakeCountFailure();
    if (show_errors && !count_failure.isEmpty()) window_.ShowError(count_failure);
    return true;
  } catch (const std::exception& error) {
    if (show_errors) window_.ShowError(OpenErrorMessage(path, error));
    return false;
  }
}

bool DocumentListCommands::Save() {
  window_.EnsureRestored();
  return file_.Save(*files_);
}

bool DocumentListCommands::SaveAs() {
  window_.EnsureRestored();
  return file_.SaveAs(*files_);
}

void DocumentListCommands::ShowTitle() {
  window_.SetTitle(FormatResourceString(61282, {FileNameOf(file_.path())}));
}

ListFileWindow::Answer DocumentListCommands::AskToSave(const QString& path) {
  return window_.AskToSave(path.isEmpty() ? LoadResourceString(61276)
                                          : FormatResourceString(61277, {path}));
}

// Restored first: the save question may come before any page was shown.
QString DocumentListCommands::ChooseSavePath() {
  window_.EnsureRestored();
  return window_.ChooseFile(ListCommandWindow::FileChoice::kSaveAs);
}

void DocumentListCommands::ShowSaveError(const std::exception& error) {
  window_.ShowError(SaveErrorMessage(error));
}

void DocumentListCommands::SavedAs(const QString& path) {
  window_.AddRecent(path);
  ShowTitle();
}

}  // namespace numdesk
