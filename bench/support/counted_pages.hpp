#pragma once
// The page counts that the document list shows once the checker has counted the files,
// counted the same way, through a pool's engines; a run then sends each document's own count.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "checker/count_pages_loop.hpp"
#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/worker_messages.hpp"
#include "settings/local_path.hpp"

namespace bench {

// The window's part of a worker: it only needs to hear that the worker has ended.
class FinishWatcher : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == numdesk::WM_WORKER_FINISHED) finished = true;
    return event->type() >= numdesk::WM_WORKER_LOG_TEXT || QObject::event(event);
  }
  bool finished = false;
};

// Sleeps in the event loop, as the desktop's window thread does, until the worker has ended.
// (processEvents with a time limit drops WaitForMoreEvents and would spin a core that the
// engines need.)
inline void WaitForTheEnd(const FinishWatcher& page) {
  while (!page.finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline std::vector<std::uint32_t> CountPages(numdesk::EnginePool& pool,
                                             const std::vector<std::filesystem::path>& files) {
  QStringList paths;
  for (const auto& file : files) paths.push_back(numdesk::PathText(file));
  FinishWatcher page;
  std::vector<std::uint32_t> counts;
  std::thread worker([&] {
    numdesk::ProgressReporter reporter(&page, numdesk::ProgressReporter::Mode::kReplace);
    numdesk::CountPagesLoop(reporter, pool, paths, counts);
    reporter.Finish();
  });
  WaitForTheEnd(page);
  worker.join();
  return counts;
}

}  // namespace bench
