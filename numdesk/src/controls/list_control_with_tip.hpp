#pragma once
// A list that shows a centred hint while it has no rows ("drag documents here"), in the area
// under its header, and drops the hint without leftovers once rows arrive.
#include <QTreeView>

namespace numdesk {

class CListControlWithTip : public QTreeView {
  Q_OBJECT

 public:
  explicit CListControlWithTip(QWidget* parent = nullptr);

  void SetHintText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool IsEmpty() const;
  void PaintHint();

  QString hint_;
  bool was_empty_ = true;
};

}  // namespace numdesk
