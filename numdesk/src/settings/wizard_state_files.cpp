/*
 * Serves the wizard's page-state files by handing its four pages to the state-document functions:
 * load from a path, write to a path or to the settings file, or give the document as text.
 */
#include "settings/wizard_state_files.hpp"

#include "settings/settings_file_path.hpp"

namespace numdesk {

QString WizardStateFiles::SettingsFilePath() { return GetSettingsFilePath(); }

void WizardStateFiles::Load(const QString& path, bool skip_list, bool must_exist) {
  // Only a required file whose list is read goes through OpenStateDocument. Otherwise the list may
  // be skipped, and an unreadable file raises only when must_exist is set; for example,
  // must_exist=true with skip_list=true loads with UnreadableFile::Raise.
  if (must_exist && !skip_list)
    OpenStateDocument(pages_, path);
  else
    LoadStateDocument(pages_, path, skip_list,
                      must_exist ? UnreadableFile::Raise : UnreadableFile::Ignore);
}

std::string WizardStateFiles::Write(const QString& path) {
  return WriteStateDocument(pages_, path);
}

std::string WizardStateFiles::WriteSettings() {
  // The settings file alone is written with kPrivate; Write passes no access argument.
  return WriteStateDocument(pages_, SettingsFilePath(), FileAccess::kPrivate);
}

std::string WizardStateFiles::Text() { return StateDocumentText(pages_); }

}  // namespace numdesk
