#pragma once
// The Quick Labels dialog: how many labels, on which paper. Create checks the count (an
// integer from 1 to 2000000000, and no more than a sheet on the chosen paper can hold) and
// keeps both choices in the registry for the next time; its help topic is its own.
#include <QDialog>

#include <cstdint>
#include <functional>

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

  // The most labels, up to a count, that a sheet on a paper (by index) can hold.
  using SheetLimit = std::function<std::uint32_t(int paper_index, std::uint32_t at_most)>;

  // Without `sheet_limit`, a sheet holds as many labels as the box accepts.
  explicit CQuickLabelDlg(QWidget* parent = nullptr, SheetLimit sheet_limit = {});

  std::int32_t count() const { return count_; }
  std::int32_t paper_index() const { return paper_index_; }

  void accept() override;

 private:
  // Takes the controls' values; false, having told the user and focused the box, when the
  // count is refused.
  bool TakeValues();
  // Why `count` is refused on the chosen paper; empty when it is not.
  QString Refusal(qlonglong count) const;

  std::int32_t count_ = 1;
  std::int32_t paper_index_ = -1;
  SheetLimit sheet_limit_;
  QLineEdit* count_edit_;
  QComboBox* paper_list_;
};

}  // namespace numdesk
