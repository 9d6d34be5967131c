#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal on the window thread, so that the desktop closes
// in order (state saved, engines ended, the instance socket removed) as File > Exit does. The
// handler only writes a byte to a pipe that a socket notifier watches; it also gives the
// signal its default action back, so that a second one ends a close that hangs.
#include <QObject>

#include "platform/unique_fd.hpp"

class QSocketNotifier;

namespace numdesk {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // One object at a time; its handlers are in place while it lives.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void Received();

 private:
  void OnReadable();

  platform::UniqueFd read_end_;
  platform::UniqueFd write_end_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace numdesk
