#pragma once
// The warning shown before a run changes the user's files, with a switch that stops it from
// being shown again (the registry value `show_warning`).
#include <QDialog>

class QCheckBox;

namespace numdesk {

class CModifyWarning : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 144;
  static constexpr int kShowAgainId = 1049;
  static constexpr int IDOK = 1;
  static constexpr int IDCANCEL = 2;

  explicit CModifyWarning(QWidget* parent = nullptr);

  // IDOK for "Continue", IDCANCEL for "Cancel" or the close box.
  int DoModal();

  // Exchanged with the check box: set before DoModal, read after it.
  bool show_again = true;

 private:
  QCheckBox* show_again_box_;
};

// Shows the warning unless the user turned it off; whether the run may go on. "Continue"
// stores the check box as the new `show_warning`; "Cancel" leaves it alone.
bool ConfirmModifyingDocuments(QWidget* parent);

}  // namespace numdesk
