/*
 * Builds the back-up warning dialog at fixed dialog-unit positions. ConfirmModifyingDocuments
 * reads the registry value show_warning first, shows the dialog only when it is nonzero, and
 * writes the check box back only when the user continues.
 */
#include "dialogs/modify_warning.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "settings/registry.hpp"
#include "ui/control_id.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {
namespace {

constexpr QSize kDialogSize(225, 90);
constexpr auto kShowWarning = "show_warning";

}  // namespace

CModifyWarning::CModifyWarning(QWidget* parent)
    : QDialog(parent),
      show_again_box_(
          new QCheckBox(QStringLiteral("Show me this message again next time."), this)) {
  setWindowTitle(QStringLiteral("Warning"));
  SetControlId(this, IDD);
  const DialogUnits units(font());
  // Sizes and positions are dialog units converted through the dialog's font, so the layout
  // follows the font's size.
  setFixedSize(units.ToPixels(kDialogSize));

  auto* text = new QLabel(QStringLiteral("Numerel will now modify your document files.  Please "
                                         "be sure you have already made back-up copies of your "
                                         "files."),
                          this);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setGeometry(units.ToPixels(QRect(7, 7, 211, 34)));

  SetControlId(show_again_box_, kShowAgainId);
  show_again_box_->setGeometry(units.ToPixels(QRect(7, 46, 211, 10)));

  auto* continue_button = new QPushButton(QStringLiteral("Continue"), this);
  auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(continue_button, IDOK);
  SetControlId(cancel_button, IDCANCEL);
  continue_button->setGeometry(units.ToPixels(QRect(114, 69, 50, 14)));
  cancel_button->setGeometry(units.ToPixels(QRect(168, 69, 50, 14)));
  continue_button->setDefault(true);
  connect(continue_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

int CModifyWarning::DoModal() {
  // The box is loaded from show_again on every call, so a caller can preset it before showing.
  show_again_box_->setChecked(show_again);
  const bool continued = exec() == QDialog::Accepted;
  // On Cancel or the close box, show_again keeps its earlier value; only an accepted dialog reads
  // the box.
  if (!continued) return IDCANCEL;
  show_again = show_again_box_->isChecked();
  return IDOK;
}

bool ConfirmModifyingDocuments(QWidget* parent) {
  CVORegistry& registry = GetRegistry();
  // A missing value reads as 1, so the warning keeps showing until the user unchecks the box and
  // continues.
  if (registry.GetDWORD(QString::fromLatin1(kShowWarning), 1) == 0) return true;
  CModifyWarning warning(parent);
  warning.show_again = true;
  if (warning.DoModal() != CModifyWarning::IDOK) return false;
  registry.SetDWORD(QString::fromLatin1(kShowWarning), warning.show_again ? 1 : 0);
  return true;
}

}  // namespace numdesk
