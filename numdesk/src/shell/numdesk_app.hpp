#pragma once
// The desktop application's process shell: start-up in order (number format, command line,
// hand-over, single instance, version, main window, listener), the engines started at the
// first idle moment, and the orderly end.
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "resources/version_info.hpp"

namespace numdesk {

class CMainFrame;
class EnginePool;
class InstanceListenerThread;

class CNumdeskApp : public QObject {
  Q_OBJECT

 public:
  // `engine_pool` gives the pool whose engines start at the first idle moment; it may throw (no
  // engine program found), and that failure is shown, not fatal, as is every failure of the
  // engines to start.
  explicit CNumdeskApp(std::function<EnginePool&()> engine_pool);
  ~CNumdeskApp() override;

  // Needs the QApplication. False when another instance runs: it has been handed the command
  // line and this process should end.
  bool InitInstance(const QStringList& arguments);
  // Ends the listener thread and waits for it; a second call does nothing.
  void StopInstanceListener();
  // The end: the listener stops and the main window goes. The destructor calls it too.
  void ExitInstance();

  const VersionInfo& version_info() const { return version_info_; }
  CMainFrame* main_frame() const { return main_frame_.get(); }
  bool engines_started() const { return !engines_not_started_; }

 private:
  // The first idle moment after the window shows: the engines start.
  void OnIdle();
  // Says, over the window, why later starts will not find this instance.
  void ShowRunningAlone(const QString& reason);
  // Says why the engines could not start, over the window once the window manager has placed
  // it (before that, a box would be centred on the window's first place, the screen's corner).
  void ShowEngineStartFailure(const QString& text, int waits_left);

  std::function<EnginePool&()> engine_pool_;
  VersionInfo version_info_;
  std::unique_ptr<CMainFrame> main_frame_;
  std::unique_ptr<InstanceListenerThread> listener_;
  bool engines_not_started_ = true;
};

}  // namespace numdesk
