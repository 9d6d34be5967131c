/*
 * A dialog with an advanced-mode check box and two radio buttons for Z or N label order, each with
 * a layout picture. The constructor reduces both incoming values to 0 or 1 and sets the controls
 * from them. accept() reads the controls back into the same fields, so the getters give the
 * caller's normalised values after Cancel and the user's choice after OK. Controls carry control
 * ids for lookup by number.
 */
#include "dialogs/bates_options.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/label_layout_icon.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

// Ids for the OK and Cancel buttons.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// A radio button that shows the layout's picture with its name beside it, the name the help
// gives it.
QRadioButton* LayoutRadio(QWidget* parent, int id, LabelOrder order, const char16_t* name) {
  auto* radio = new QRadioButton(QString::fromUtf16(name), parent);
  SetControlId(radio, id);
  radio->setIcon(LabelLayoutIcon(order));
  radio->setIconSize(QSize(kLabelLayoutIconSize, kLabelLayoutIconSize));
  return radio;
}

}  // namespace

BatesOptions::BatesOptions(QWidget* parent, std::int32_t advanced, std::int32_t label_layout)
    : QDialog(parent), advanced_(advanced != 0 ? 1 : 0), label_layout_(label_layout == 1 ? 1 : 0) {
  setWindowTitle(QStringLiteral("Options"));
  advanced_check_ = new QCheckBox(QStringLiteral("Advanced &Stamping and Renaming"), this);
  SetControlId(advanced_check_, kAdvancedCheck);
  advanced_check_->setChecked(advanced_ != 0);

  auto* layout_group = new QGroupBox(QStringLiteral("&Label Layout"), this);
  z_order_ = LayoutRadio(layout_group, kZOrderRadio, LabelOrder::kAlongRows, u"&Z order");
  n_order_ = LayoutRadio(layout_group, kNOrderRadio, LabelOrder::kDownColumns, u"&N order");
  (label_layout_ == 1 ? n_order_ : z_order_)->setChecked(true);
  auto* radios = new QHBoxLayout(layout_group);
  radios->addWidget(z_order_);
  radios->addWidget(n_order_);
  radios->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  SetControlId(ok, kIdOk);
  SetControlId(cancel, kIdCancel);
  ok->setDefault(true);
  // The box's accepted signal runs the overridden accept(), which stores the values before
  // closing.
  connect(buttons, &QDialogButtonBox::accepted, this, &BatesOptions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &BatesOptions::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(advanced_check_);
  layout->addWidget(layout_group);
  layout->addWidget(buttons);
}

void BatesOptions::accept() {
  // N order is the only checked state that gives 1, so an unchecked pair would read as Z order.
  label_layout_ = n_order_->isChecked() ? 1 : 0;
  advanced_ = advanced_check_->isChecked() ? 1 : 0;
  QDialog::accept();
}

}  // namespace numdesk
