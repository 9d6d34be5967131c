/*
 * Qt's busy bar with a caption: ShowBusy stores the text and empties the range, text() returns
 * that caption while busy, and EndBusy drops it.
 */
#include "controls/busy_progress_bar.hpp"

namespace numdesk {

BusyProgressBar::BusyProgressBar(QWidget* parent) : QProgressBar(parent) { setTextVisible(false); }

void BusyProgressBar::ShowBusy(const QString& text) {
  const bool changed = text != busy_text_;
  // An empty text becomes a blank, so busy() still holds.
  busy_text_ = text.isEmpty() ? QStringLiteral(" ") : text;
  setRange(0, 0);
  setTextVisible(true);
  if (changed) update();
}

void BusyProgressBar::EndBusy() {
  if (!busy()) return;
  busy_text_.clear();
  setTextVisible(false);
}

QString BusyProgressBar::text() const { return busy() ? busy_text_ : QProgressBar::text(); }

}  // namespace numdesk
