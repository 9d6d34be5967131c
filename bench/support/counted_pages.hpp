#pragma once
// The page counts that the document list shows once the checker has counted the files,
// counted the same way, through a pool's engines; a run then sends each document's own count.
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "checker/count_pages_loop.hpp"
#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/worker_messages.hpp"
#include "worker_finish_watcher.hpp"
#include "settings/local_path.hpp"

namespace bench {

using numdesk_test::FinishWatcher;
using numdesk_test::WaitForTheEnd;

// Ends the program unless every one of `files` is a regular file: the count would ask what to
// do about one it cannot read, and nobody answers in a benchmark.
inline void RequireRegularFiles(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    if (std::filesystem::is_regular_file(file)) continue;
    std::fprintf(stderr, "not a file: %s\n", file.c_str());
    std::exit(2);
  }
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
