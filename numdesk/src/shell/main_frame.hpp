#pragma once
// The main window: the menu, the accelerators, and the wizard view inside. Commands go to the
// view first. Closing runs through the view and the Run page, so that a running job stops and
// the state is saved before the window goes; the window's place is kept for the next start.
#include <QMainWindow>

#include <functional>
#include <map>

#include "resources/version_info.hpp"

class QAction;
class QMenu;

namespace numdesk {

class CChildView;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // `stop_listener` runs when the frame closes, before its window goes.
  CMainFrame(const VersionInfo& version, std::function<void()> stop_listener);
  ~CMainFrame() override;

  CChildView& view() const { return *view_; }
  // Routes command `id`: to the view first, then to the frame's own handling.
  void OnCommand(int id);
  // The menu item of command `id`; null when there is none.
  QAction* Action(int id) const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  QAction* AddCommand(QMenu* menu, int id, const QString& text);
  void AddShortcut(const QKeySequence& keys, int id);
  void UpdateCommandStates();
  void RestorePlacement();
  void SavePlacement();
  void CloseNow();

  CChildView* view_ = nullptr;
  QMenu* file_menu_ = nullptr;
  std::map<int, QAction*> actions_;
  std::function<void()> stop_listener_;
  bool closing_ = false;  // the close sequence has run: the next close is the real one
};

}  // namespace numdesk
