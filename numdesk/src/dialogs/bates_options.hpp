#pragma once
// The options dialog: advanced stamping and renaming on or off, and the order in which a label
// sheet fills its grid. The caller reads the values after OK.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QRadioButton;

namespace numdesk {

class BatesOptions : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 170;
  static constexpr int kAdvancedCheck = 1093;
  static constexpr int kZOrderRadio = 1094;
  static constexpr int kNOrderRadio = 1095;

  // `label_layout` 1 chooses N order, any other value Z order.
  BatesOptions(QWidget* parent, std::int32_t advanced, std::int32_t label_layout);

  // 0 or 1, as OK took them.
  std::int32_t advanced() const { return advanced_; }
  std::int32_t label_layout() const { return label_layout_; }

  void accept() override;

 private:
  std::int32_t advanced_;
  std::int32_t label_layout_;
  QCheckBox* advanced_check_;
  QRadioButton* z_order_;
  QRadioButton* n_order_;
};

}  // namespace numdesk
