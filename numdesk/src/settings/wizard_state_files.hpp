#pragma once
// The wizard's pages in the settings file and the document-list files.
#include "settings/state_document.hpp"
#include "settings/page_state_files.hpp"

namespace numdesk {

class WizardStateFiles : public PageStateFiles {
 public:
  explicit WizardStateFiles(StateDocumentPages pages) : pages_(pages) {}

  QString SettingsFilePath() override;
  void Load(const QString& path, bool skip_list, bool must_exist) override;
  std::string Write(const QString& path) override;
  std::string WriteSettings() override;
  std::string Text() override;

 private:
  StateDocumentPages pages_;
};

}  // namespace numdesk
