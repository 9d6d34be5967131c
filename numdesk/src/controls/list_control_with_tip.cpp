#include "controls/list_control_with_tip.hpp"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace numdesk {
namespace {

// A growing column never narrows below this, however narrow the list.
constexpr int kNarrowestGrowingColumn = 40;

}  // namespace

CListControlWithTip::CListControlWithTip(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
}

void CListControlWithTip::SetHintText(const QString& text) {
  hint_ = text;
  viewport()->update();
}

bool CListControlWithTip::IsEmpty() const {
  return model() == nullptr || model()->rowCount(rootIndex()) == 0;
}

void CListControlWithTip::paintEvent(QPaintEvent* event) {
  const bool was_empty = std::exchange(was_empty_, IsEmpty());
  // Whenever the hint comes or goes, the whole area is painted again, so none of it is left.
  if (was_empty != was_empty_) viewport()->update();
  if (was_empty_ && !hint_.isEmpty())
    PaintHint();
  else
    QTreeView::paintEvent(event);
}

void CListControlWithTip::PaintHint() {
  // The viewport is the list's area under its header.
  const QRect area = viewport()->rect();
  QPainter painter(viewport());
  painter.fillRect(area, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font());
  constexpr int kFlags = Qt::TextWordWrap | Qt::AlignHCenter;
  QRect measured = painter.boundingRect(area, kFlags, hint_);
  measured.moveCenter(area.center());
  painter.drawText(measured, kFlags | Qt::TextDontClip, hint_);
}

void CListControlWithTip::SetGrowingColumns(std::vector<int> columns) {
  growing_ = std::move(columns);
  shares_.clear();
  for (const int column : growing_) shares_.push_back(std::max(1, columnWidth(column)));
  // A column the user drags sets the proportions from then on.
  connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    const auto found = std::ranges::find(growing_, column);
    if (fitting_ || found == growing_.end()) return;
    shares_[static_cast<std::size_t>(found - growing_.begin())] = std::max(1, width);
  });
  FitColumns();
}

void CListControlWithTip::FitColumns() {
  // A list not shown yet has no width of its own: the stored widths stay as they are.
  if (growing_.empty() || model() == nullptr || !isVisible()) return;
  QHeaderView* columns = header();
  int fixed = 0;
  for (int column = 0; column < columns->count(); ++column)
    if (std::ranges::find(growing_, column) == growing_.end() && !columns->isSectionHidden(column))
      fixed += columns->sectionSize(column);
  const int room = std::max(viewport()->width() - fixed,
                            kNarrowestGrowingColumn * static_cast<int>(growing_.size()));
  long long total = 0;
  for (const int share : shares_) total += share;
  // Each takes its share of the room, rounded; the last takes what rounding leaves.
  fitting_ = true;
  int given = 0;
  for (std::size_t i = 0; i < growing_.size(); ++i) {
    const int width =
        i + 1 == growing_.size()
            ? room - given
            : static_cast<int>((shares_[i] * static_cast<long long>(room) + total / 2) / total);
    columns->resizeSection(growing_[i], std::max(kNarrowestGrowingColumn, width));
    given += width;
  }
  fitting_ = false;
}

void CListControlWithTip::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  FitColumns();
}

void CListControlWithTip::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  FitColumns();
}

bool CListControlWithTip::IsCut(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
  return needed > columnWidth(index.column());
}

bool CListControlWithTip::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (index.isValid() && IsCut(index))
    QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                       visualRect(index));
  else
    QToolTip::hideText();
  return true;
}

}  // namespace numdesk
