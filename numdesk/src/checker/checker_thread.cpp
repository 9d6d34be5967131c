/*
 * Runs the checker's work on its thread: it expands folders when asked, counts the files' pages
 * through the pool, then pairs the counts with the files unless cancelled or out of engines.
 */
#include "checker/checker_thread.hpp"

#include <cstdint>
#include <vector>

#include "checker/count_pages_loop.hpp"
#include "checker/expand_folders.hpp"
#include "checker/pair_counts.hpp"
#include "pool/engine_pool.hpp"
#include "pool/pool_exceptions.hpp"
#include "progress/progress_reporter.hpp"

namespace numdesk {
namespace {

constexpr int kStartingEnginesText = 133;  // "Starting the engines..."

}  // namespace

int CCheckerThread::Run() {
  ProgressReporter reporter(Window(), ProgressReporter::Mode::kReplace);
  QStringList expanded;
  if (expand_folders_) ExpandFolders(reporter, input_, expanded);
  // A cancel during the folder search skips the count as well.
  const QStringList& files = expand_folders_ ? expanded : input_;
  std::vector<std::uint32_t> counts;
  if (!reporter.IsCanceled()) {
    // Until the first file goes out, the dialog says what it waits for.
    if (pool_.waitingForEngines()) reporter.Say(kStartingEnginesText);
    try {
      CountPagesLoop(reporter, pool_, files, counts);
    } catch (const NoEngineException&) {
      *engines_failed_ = std::current_exception();
    }
  }
  if (!reporter.IsCanceled() && !*engines_failed_) PairCounts(counts, files, *result_);
  *canceled_ = reporter.IsCanceled();
  reporter.Finish();
  return 0;
}

}  // namespace numdesk
