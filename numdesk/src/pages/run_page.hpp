#pragma once
// The Run page: the action, Run and Cancel, the progress bar and the run log. Closing the
// application goes through this page, so that a running job can be stopped first.
#include "pages/wizard_page.hpp"

namespace numdesk {

class CRunPage : public WizardPage {
  Q_OBJECT

 public:
  explicit CRunPage(QWidget* parent = nullptr);

  // Empties the log box and disables Export.
  void ClearLog();
  // The application is closing: asks the view to save the state and the frame to close.
  void OnClose();
  // The wizard view, which saves the state when the application closes.
  void SetView(QObject* view) { view_ = view; }
  // Makes `id` (1018, 1088, 1019 or 1020) the chosen action.
  void SelectAction(int id);

 private:
  void OnActionChanged();

  QObject* view_ = nullptr;
};

}  // namespace numdesk
