#pragma once
// The Quick Labels dialog: how many labels, on which paper. Create checks the count (an
// integer from 1 to 2000000000) and keeps both choices in the registry for the next time; F1
// opens the dialog's help page.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;

namespace numdesk {

class CQuickLabelDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 159;
  static constexpr int kCountEdit = 1076;
  static constexpr int kPaperList = 1075;
  static constexpr std::int32_t kMinCount = 1;
  static constexpr std::int32_t kMaxCount = 2000000000;

  explicit CQuickLabelDlg(QWidget* parent = nullptr);

  std::int32_t count() const { return count_; }
  std::int32_t paper_index() const { return paper_index_; }

  void accept() override;

 private:
  // Takes the controls' values; false, having told the user and focused the box, when the
  // count is refused.
  bool TakeValues();

  std::int32_t count_ = 1;
  std::int32_t paper_index_ = -1;
  QLineEdit* count_edit_;
  QComboBox* paper_list_;
};

}  // namespace numdesk
