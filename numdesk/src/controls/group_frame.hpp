#pragma once
// A group box whose mnemonic hands the focus to its buddy, the first control of its frame:
// the controls lie over the frame, not inside it, so the box has no child of its own to focus.
#include <QGroupBox>
#include <QPointer>

namespace numdesk {

class GroupFrame : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

  void SetBuddy(QWidget* buddy) { buddy_ = buddy; }

 protected:
  bool event(QEvent* event) override;

 private:
  QPointer<QWidget> buddy_;
};

}  // namespace numdesk
