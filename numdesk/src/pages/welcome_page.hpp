#pragma once
// The About page, the first one the wizard shows: the logo, the product's name, version and
// copyright.
#include "pages/wizard_page.hpp"
#include "shell/version_info.hpp"

namespace numdesk {

class CWelcomePage : public WizardPage {
  Q_OBJECT

 public:
  explicit CWelcomePage(const VersionInfo& version, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "Numerel 4.0.0", an empty line, the copyright line.
QString VersionText(const VersionInfo& version);

}  // namespace numdesk
