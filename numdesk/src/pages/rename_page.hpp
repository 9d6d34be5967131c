#pragma once
// The Rename page: how stamped pages are labelled and stamped documents renamed, each choice
// a name pattern built from the Bates Numbers page's starting number.
#include "pages/wizard_page.hpp"

namespace numdesk {

class CRenamePage : public WizardPage {
  Q_OBJECT

 public:
  explicit CRenamePage(QWidget* parent = nullptr);

  // Shows the two pattern boxes in advanced mode and hides them otherwise.
  void SetAdvanced(bool on);
  // Chooses "Don't rename the documents.", as a click on it does.
  void ChooseKeepDocumentNames();
};

}  // namespace numdesk
