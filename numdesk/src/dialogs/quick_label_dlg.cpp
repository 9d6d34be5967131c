/*
 * Collects a label count and a paper. The constructor fills the paper list and loads the last
 * choices from the registry. accept runs TakeValues, which parses the text and asks Refusal for a
 * reason, and closes the dialog only when there is none. Refusal checks the fixed range first,
 * then the optional sheet_limit_ for the selected paper.
 */
#include "dialogs/quick_label_dlg.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "labels/label_papers.hpp"
#include "resources/string_table.hpp"
#include "settings/registry.hpp"
#include "dialogs/help_topics.hpp"
#include "ui/control_id.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kAppName = 128;  // "Numerel"

}  // namespace

CQuickLabelDlg::CQuickLabelDlg(QWidget* parent, SheetLimit sheet_limit)
    : QDialog(parent),
      sheet_limit_(std::move(sheet_limit)),
      count_edit_(new QLineEdit(this)),
      paper_list_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Quick Labels"));
  SetControlId(count_edit_, kCountEdit);
  SetControlId(paper_list_, kPaperList);
  // The combo box keeps the order of LabelPapers(), so a stored paper index is a position in that
  // list.
  for (const LabelPaperEntry& paper : LabelPapers())
    paper_list_->addItem(
        QString::fromUtf16(paper.name.data(), static_cast<qsizetype>(paper.name.size())));

  auto* form = new QFormLayout;
  auto* count_label = new QLabel(QStringLiteral("Label &Count"), this);
  count_label->setBuddy(count_edit_);
  auto* paper_label = new QLabel(QStringLiteral("&Paper"), this);
  paper_label->setBuddy(paper_list_);
  form->addRow(count_label, count_edit_);
  form->addRow(paper_label, paper_list_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* create = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  SetControlId(create, 1);
  SetControlId(cancel, 2);
  create->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CQuickLabelDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CQuickLabelDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // F1 in the dialog, or in a message box over it, opens the Quick Labels topic.
  SetHelpTopic(*this, kHelpQuickLabels);

  CVORegistry& registry = GetRegistry();
  // The defaults on first use are one label and the first paper.
  count_ = registry.GetDWORD(QStringLiteral("LabelCount"), 1);
  paper_index_ = registry.GetDWORD(QStringLiteral("LabelPaper"), 0);
  count_edit_->setText(QString::number(count_));
  paper_list_->setCurrentIndex(paper_index_);
}

QString CQuickLabelDlg::Refusal(qlonglong count) const {
  // The range test comes first, so the cast to uint32 below only ever sees 1 to 2000000000.
  if (count < kMinCount || count > kMaxCount)
    return QStringLiteral("Enter an integer between %1 and %2.").arg(kMinCount).arg(kMaxCount);
  if (!sheet_limit_) return {};
  // sheet_limit_ gets the count as its cap, so a smaller result means the sheet cannot hold that
  // many; a limit of 500 for a count of 800 yields a refusal that names 500 as the top.
  const std::uint32_t most =
      sheet_limit_(paper_list_->currentIndex(), static_cast<std::uint32_t>(count));
  if (count <= static_cast<qlonglong>(most)) return {};
  // The limit is the file's: a sheet is one PDF file, whose offsets have ten digits.
  return QStringLiteral(
             "A label sheet is one PDF file, and a PDF file of %1 labels would be too large: "
             "with this starting number, a sheet of %2 holds at most %3 labels.\n\n"
             "Enter an integer between %4 and %3.")
      .arg(count)
      .arg(paper_list_->currentText())
      .arg(most)
      .arg(kMinCount);
}

bool CQuickLabelDlg::TakeValues() {
  bool is_integer = false;
  // Spaces around the number are ignored; any other text, or a number beyond qlonglong, fails
  // toLongLong and gets the plain "Enter an integer." message.
  const qlonglong value = EditText(*count_edit_).trimmed().toLongLong(&is_integer);
  const QString refusal = is_integer ? Refusal(value) : QStringLiteral("Enter an integer.");
  if (!refusal.isEmpty()) {
    QMessageBox::warning(this, LoadResourceString(kAppName), refusal);
    // Focusing and selecting the box lets the user type over the count at once.
    count_edit_->setFocus();
    count_edit_->selectAll();
    return false;
  }
  // Refusal has already bounded the value to the int32 range, so this narrowing keeps it whole.
  count_ = static_cast<std::int32_t>(value);
  paper_index_ = paper_list_->currentIndex();
  return true;
}

void CQuickLabelDlg::accept() {
  // A refused count still stores the values the dialog holds, as Create always does.
  if (TakeValues()) QDialog::accept();
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("LabelCount"), count_);
  registry.SetDWORD(QStringLiteral("LabelPaper"), paper_index_);
}

}  // namespace numdesk
