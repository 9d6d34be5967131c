#pragma once
// The document list page as a drop target. Drags of documents are taken anywhere on the page:
// over the list they copy, and the row under the pointer is highlighted as the place they go;
// above or below the list a drop is refused, and the list scrolls towards the pointer every
// 100 ms until the drag leaves or drops; beside the list nothing happens.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDropEvent;
class QTreeView;
class QWidget;

namespace numdesk {

class ListDropTarget : public QObject {
  Q_OBJECT

 public:
  static constexpr int kScrollIntervalMs = 100;

  // Dropped documents go to `on_drop` with the row they were dropped on (the end of the list
  // when none). `page` takes drops from now on; `list` must be inside it and not take them.
  using DropHandler = std::function<void(const QStringList& paths, int index)>;
  ListDropTarget(QWidget* page, QTreeView* list, DropHandler on_drop);

  // The row shown as the drop place; -1 for none.
  int HighlightedRow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where the drag is now: whether a drop there would copy.
  bool DragOver(const QDropEvent& drag);
  void Drop(QDropEvent& drop);
  void EndDrag();
  void OnScrollTimer();
  // The row under the screen point, across the whole width of the list; -1 for none.
  int RowAt(const QPoint& global) const;
  QRect ListRectOnScreen() const;
  void Highlight(int row);
  void RemoveHighlight();

  QWidget* page_;
  QTreeView* list_;
  DropHandler on_drop_;
  QPersistentModelIndex highlighted_;
  QPoint last_point_;  // screen coordinates
  QTimer scroll_timer_;
};

}  // namespace numdesk
