#pragma once
// A progress bar that can also say that work goes on without a measure of how far it is:
// Qt's busy bar with a text on it, such as what is being worked on and for how long.
#include <QProgressBar>
#include <QString>

namespace numdesk {

class BusyProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit BusyProgressBar(QWidget* parent = nullptr);

  // The busy bar with `text` on it.
  void ShowBusy(const QString& text);
  // Back to a measured bar without text; the caller sets its range and value.
  void EndBusy();
  bool busy() const { return !busy_text_.isEmpty(); }

  // Qt's bar has no text while busy; this one shows the busy text then.
  QString text() const override;

 private:
  QString busy_text_;
};

}  // namespace numdesk
