#pragma once
// F1 in a dialog or a message box: the window's shortcuts do not reach it there, so the key
// is taken here and opens the topic of the nearest window, from the dialog down to the main
// window, that names one; the main window's own help command picks the page's topic.
#include <QObject>

#include <functional>

class QWidget;

namespace numdesk {

class DialogHelpKey : public QObject {
  Q_OBJECT

 public:
  // `page_help` opens the topic of the main window's page in front.
  DialogHelpKey(QWidget* main_window, std::function<void()> page_help);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowHelpFor(QWidget* dialog) const;

  QWidget* main_window_;
  std::function<void()> page_help_;
};

}  // namespace numdesk
