// Stamps a list of documents with one stamp run through the engine pool, first with five
// engines and then with one, each time on fresh copies of the files. Prints documents per
// second for both, their ratio and the machine's cores; expect a ratio near min(5, cores).
//   stamp_run_bench ENGINE WORK_FOLDER FILE...
#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "checker/count_pages_loop.hpp"
#include "platform/utf8.hpp"
#include "pool/engine_pool.hpp"
#include "progress/worker_messages.hpp"
#include "runs/run_job.hpp"
#include "settings/local_path.hpp"
#include "stamp/location_bits.hpp"
#include "support/started_pool.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The run page's part: it only needs to hear that the run has ended.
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
void WaitForTheEnd(const FinishWatcher& page) {
  while (!page.finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<numdesk::StampSettings> Settings() {
  numdesk::StampOptions options;
  options.bates_text = "ABC000001";
  options.location_bits = numdesk::kLocationBottom | numdesk::kLocationRight;
  options.distance_in_points = 18;
  options.font_size_in_points = 12;
  return std::make_unique<numdesk::StampSettings>(options);
}

// The page counts the document list shows once the checker has counted the files, counted
// the same way; the run then sends each document's own count, as it does from the list.
std::vector<std::uint32_t> CountPages(numdesk::EnginePool& pool,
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

// Seconds for one stamp run of copies of `files` in `folder` with `engines` engines.
double StampRun(const std::filesystem::path& engine, int engines,
                const std::filesystem::path& folder,
                const std::vector<std::filesystem::path>& files,
                const std::vector<std::uint32_t>& counts) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  FinishWatcher page;
  std::vector<numdesk::RunDocument> documents;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path copy = folder / (std::to_string(i) + files[i].extension().string());
    std::filesystem::copy_file(files[i], copy);
    documents.push_back({&page, static_cast<std::int32_t>(i),
                         platform::bytes_to_utf16(copy.native()),
                         static_cast<std::int32_t>(counts[i])});
  }
  const auto pool = bench::StartedPool(engine, engines);

  const auto start = Clock::now();
  numdesk::RunJob job(
      Settings(), documents,
      std::make_unique<numdesk::ProgressReporter>(&page, numdesk::ProgressReporter::Mode::kAppend),
      *pool);
  job.Start();
  WaitForTheEnd(page);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A failed document's row has no Bates texts.
  if (job.CsvText().find("\n,,") != std::string::npos)
    std::fprintf(stderr, "some documents failed:\n%s", job.CsvText().c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stamp_run_bench ENGINE WORK_FOLDER FILE...\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::filesystem::path engine = argv[1];
  const std::filesystem::path work = argv[2];
  const std::vector<std::filesystem::path> files(argv + 3, argv + argc);
  const auto counts =
      CountPages(*bench::StartedPool(engine, numdesk::EnginePool::kEngineCount), files);
  const double five =
      StampRun(engine, numdesk::EnginePool::kEngineCount, work / "five", files, counts);
  const double one = StampRun(engine, 1, work / "one", files, counts);
  const double count = static_cast<double>(files.size());
  std::uint64_t pages = 0;
  for (const std::uint32_t pages_of_one : counts) pages += pages_of_one;
  std::printf("documents: %zu, cores: %u\n", files.size(), std::thread::hardware_concurrency());
  std::printf("pages: %llu\n", static_cast<unsigned long long>(pages));
  std::printf("five engines: %.2f s, %.1f documents/s\n", five, count / five);
  std::printf("one engine:   %.2f s, %.1f documents/s\n", one, count / one);
  std::printf("ratio: %.2f\n", one / five);
  return 0;
}
