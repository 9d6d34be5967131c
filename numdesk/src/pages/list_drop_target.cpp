/*
 * Makes the page a drop target for documents copied onto its list. It filters the page's drag
 * events and accepts only drags that offer documents for copying. While the pointer is over the
 * list, it marks the row under it by writing a background brush into the model. Above or below the
 * list, a timer scrolls the list. A drop hands the paths and the target row to the handler.
 * DragOver clears the old mark before each new one, and Drop ends the drag first.
 */
#include "pages/list_drop_target.hpp"

#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeView>

#include <limits>

#include "transfer/document_mime_data.hpp"

namespace numdesk {
namespace {

// A drag that only offers to move, or carries no documents, is refused.
bool OffersDocumentCopy(const QDropEvent& drag) {
  return drag.mimeData() != nullptr && OffersDocuments(*drag.mimeData()) &&
         (drag.possibleActions() & Qt::CopyAction);
}

}  // namespace

ListDropTarget::ListDropTarget(QWidget* page, QTreeView* list, DropHandler on_drop)
    : QObject(page), page_(page), list_(list), on_drop_(std::move(on_drop)) {
  scroll_timer_.setInterval(kScrollIntervalMs);
  connect(&scroll_timer_, &QTimer::timeout, this, &ListDropTarget::OnScrollTimer);
  // The timer scrolls by the pointer's distance in pixels.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  page_->setAcceptDrops(true);
  page_->installEventFilter(this);
}

int ListDropTarget::HighlightedRow() const {
  return highlighted_.isValid() ? highlighted_.row() : -1;
}

bool ListDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != page_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const bool copy = DragOver(*drag);
      // A drag that enters with documents is taken wherever it is, so that the page stays its
      // target while it crosses places that refuse it.
      if (copy || (event->type() == QEvent::DragEnter && OffersDocumentCopy(*drag))) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave: EndDrag(); return true;
    case QEvent::Drop: Drop(*static_cast<QDropEvent*>(event)); return true;
    default: return false;
  }
}

bool ListDropTarget::DragOver(const QDropEvent& drag) {
  RemoveHighlight();
  if (!OffersDocumentCopy(drag)) return false;
  // Kept in screen coordinates so that the scroll timer can compare it with the list's rectangle
  // while no drag events arrive.
  last_point_ = page_->mapToGlobal(drag.position().toPoint());
  const QRect list = ListRectOnScreen();
  if (last_point_.x() < list.left() || last_point_.x() > list.right()) return false;
  // Above or below the list the drop is refused but scrolling starts; it stops only through
  // EndDrag.
  if (last_point_.y() < list.top() || last_point_.y() > list.bottom()) {
    if (!scroll_timer_.isActive()) scroll_timer_.start();
    return false;
  }
  // Below the last row RowAt gives -1, and Highlight then marks nothing.
  Highlight(RowAt(last_point_));
  return true;
}

void ListDropTarget::Drop(QDropEvent& drop) {
  EndDrag();
  const QPoint point = page_->mapToGlobal(drop.position().toPoint());
  if (!OffersDocumentCopy(drop) || !ListRectOnScreen().contains(point)) {
    drop.ignore();
    return;
  }
  const QStringList paths = DocumentPaths(*drop.mimeData());
  const int row = RowAt(point);
  drop.setDropAction(Qt::CopyAction);
  drop.accept();
  // A drop below the last row arrives as the largest int, so the handler appends there.
  on_drop_(paths, row >= 0 ? row : std::numeric_limits<int>::max());
}

void ListDropTarget::EndDrag() {
  RemoveHighlight();
  scroll_timer_.stop();
}

void ListDropTarget::OnScrollTimer() {
  const QRect list = ListRectOnScreen();
  int amount = 0;
  // A pointer 30 pixels above the list gives -30, scrolling up 30 pixels each tick. Back inside
  // the list, the amount is 0.
  if (last_point_.y() < list.top()) amount = last_point_.y() - list.top();
  if (last_point_.y() > list.bottom()) amount = last_point_.y() - list.bottom();
  QScrollBar* bar = list_->verticalScrollBar();
  bar->setValue(bar->value() + amount);
}

int ListDropTarget::RowAt(const QPoint& global) const {
  const QPoint at = list_->viewport()->mapFromGlobal(global);
  // X is fixed near the left edge, so any pointer position across the row hits the row's first
  // column.
  const QModelIndex hit = list_->indexAt(QPoint(1, at.y()));
  return hit.isValid() ? hit.row() : -1;
}

QRect ListDropTarget::ListRectOnScreen() const {
  return QRect(list_->mapToGlobal(QPoint(0, 0)), list_->size());
}

void ListDropTarget::Highlight(int row) {
  if (row < 0) return;
  // The index is persistent, so it follows the row if rows move before the mark is removed.
  highlighted_ = list_->model()->index(row, 0);
  const QBrush brush = list_->palette().brush(QPalette::Highlight);
  for (int column = 0; column < list_->model()->columnCount(); ++column)
    list_->model()->setData(list_->model()->index(row, column), brush, Qt::BackgroundRole);
}

void ListDropTarget::RemoveHighlight() {
  // The index turns invalid when its row is removed, and then there is nothing left to clear.
  if (!highlighted_.isValid()) {
    highlighted_ = QPersistentModelIndex();
    return;
  }
  const int row = highlighted_.row();
  highlighted_ = QPersistentModelIndex();
  for (int column = 0; column < list_->model()->columnCount(); ++column)
    list_->model()->setData(list_->model()->index(row, column), QVariant(), Qt::BackgroundRole);
}

}  // namespace numdesk
