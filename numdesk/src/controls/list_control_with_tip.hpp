#pragma once
// A list that shows a centred hint while it has no rows ("drag documents here"), in the area
// under its header, and drops the hint without leftovers once rows arrive. Its growing
// columns share whatever width the list gains or loses, and a text cut short shows whole in a
// tool tip.
#include <QTreeView>

#include <vector>

namespace numdesk {

class CListControlWithTip : public QTreeView {
  Q_OBJECT

 public:
  explicit CListControlWithTip(QWidget* parent = nullptr);

  void SetHintText(const QString& text);
  // The columns that take up the list's width, sharing it in proportion to their widths as
  // they stand now or as the user drags them; the others keep theirs.
  void SetGrowingColumns(std::vector<int> columns);
  // Fits the growing columns to the shown list's width.
  void FitColumns();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool IsEmpty() const;
  void PaintHint();
  // Whether the cell's text is wider than the cell shows.
  bool IsCut(const QModelIndex& index) const;

  QString hint_;
  std::vector<int> growing_;
  std::vector<int> shares_;  // the growing columns' widths that set their proportions
  bool fitting_ = false;
  bool was_empty_ = true;
};

}  // namespace numdesk
