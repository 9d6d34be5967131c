/*
 * Capture takes each listed control it finds and records an anchor entry from the control's
 * rectangle in page coordinates and the page's rectangle. It keeps entries_ and controls_ aligned
 * index by index. Apply recomputes each rectangle with AnchoredRect against the page's current
 * size, then places the control, mapping the position into the control's own parent when the
 * control is nested.
 */
#include "controls/layout_anchors.hpp"

namespace numdesk {
namespace {

WindowRect ParentRect(const QWidget* parent) { return {0, 0, parent->width(), parent->height()}; }

// The control's rectangle in its page's coordinates, wherever it sits among the page's children.
WindowRect ControlRect(const QWidget* parent, const QWidget* control) {
  const QPoint origin = control->mapTo(parent, QPoint(0, 0));
  return {origin.x(), origin.y(), origin.x() + control->width(), origin.y() + control->height()};
}

}  // namespace

void LayoutAnchors::Capture(QWidget* parent, const ControlMap& controls,
                            std::span<const AnchorTableEntry> table) {
  parent_ = parent;
  entries_.clear();
  controls_.clear();
  const WindowRect page = ParentRect(parent);
  for (const AnchorTableEntry& anchor : table) {
    // An id of 0 ends the table, even if entries follow.
    if (anchor.id == 0) break;
    if (QWidget* control = controls.Find(anchor.id)) {
      entries_.push_back(CaptureAnchor(anchor, page, ControlRect(parent, control)));
      controls_.emplace_back(control);
    }
  }
}

void LayoutAnchors::Apply() {
  if (parent_.isNull() || entries_.empty()) return;
  const WindowRect page = ParentRect(parent_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const AnchorEntry& entry = entries_[i];
    QWidget* control = controls_[i];
    // A control destroyed since capture reads as null through its QPointer and is skipped.
    if (control == nullptr) continue;
    const WindowRect placed = AnchoredRect(entry, page, ControlRect(parent_, control));
    QPoint origin(placed.left - page.left, placed.top - page.top);
    // setGeometry takes the holder's coordinates, so a control nested below the page has its
    // page-relative origin mapped into its parent.
    if (QWidget* holder = control->parentWidget(); holder != parent_)
      origin = holder->mapFrom(parent_.data(), origin);
    control->setGeometry(origin.x(), origin.y(), placed.Width(), placed.Height());
  }
}

}  // namespace numdesk
