#pragma once
// The About page, the first one the wizard shows: the logo, the product's name, version and
// copyright. Of its accelerators only Ctrl+Tab and Ctrl+Shift+Tab do something: they turn the
// page; the other keys of its table are taken and do nothing here.
#include "pages/accelerator_table.hpp"
#include "pages/wizard_page.hpp"
#include "resources/version_info.hpp"

namespace numdesk {

class CWelcomePage : public WizardPage {
  Q_OBJECT

 public:
  explicit CWelcomePage(const VersionInfo& version, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnCommand(int id);

  QWidget* const next_;  // "&Next >>", taken once after building
  AcceleratorTable accelerators_;
  bool shown_before_ = false;
};

// "Numerel 4.0.0", an empty line, the copyright line.
QString VersionText(const VersionInfo& version);

}  // namespace numdesk
