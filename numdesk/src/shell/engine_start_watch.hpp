#pragma once
// Watches the engines that the application started until one of them is ready. Should every
// start fail before that (a program that ends at once, or never connects), it says why, once;
// a start that fails at once is the application's own to say.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "platform/unique_fd.hpp"

class QSocketNotifier;

namespace numdesk {

class EnginePool;

class EngineStartWatch : public QObject {
  Q_OBJECT

 public:
  // `none_left` runs with the reason of the last start that failed.
  EngineStartWatch(EnginePool& pool, std::function<void(const std::string&)> none_left,
                   QObject* parent);
  ~EngineStartWatch() override;

 private:
  void Look();

  EnginePool& pool_;
  std::function<void(const std::string&)> none_left_;
  std::shared_ptr<const platform::UniqueFd> changes_;
  QSocketNotifier* notifier_;
};

}  // namespace numdesk
