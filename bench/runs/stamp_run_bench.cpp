// Stamps a list of documents with one stamp run through the engine pool, first with five
// engines and then with one, each time on fresh copies of the files. Prints documents per
// second for both, their ratio and the machine's cores; expect a ratio near min(5, cores).
//   stamp_run_bench ENGINE WORK_FOLDER FILE...
#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/utf8.hpp"
#include "pool/engine_pool.hpp"
#include "progress/worker_messages.hpp"
#include "runs/run_job.hpp"
#include "stamp/location_bits.hpp"
#include "support/counted_pages.hpp"
#include "support/started_pool.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<numdesk::StampSettings> Settings() {
  numdesk::StampOptions options;
  options.bates_text = "ABC000001";
  options.location_bits = numdesk::kLocationBottom | numdesk::kLocationRight;
  options.distance_in_points = 18;
  options.font_size_in_points = 12;
  return std::make_unique<numdesk::StampSettings>(options);
}

// Seconds for one stamp run of copies of `files` in `folder` with `engines` engines.
double StampRun(const std::filesystem::path& engine, int engines,
                const std::filesystem::path& folder,
                const std::vector<std::filesystem::path>& files,
                const std::vector<std::uint32_t>& counts) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  bench::FinishWatcher page;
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
  bench::WaitForTheEnd(page);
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
  bench::RequireRegularFiles(files);
  const auto counts =
      bench::CountPages(*bench::StartedPool(engine, numdesk::EnginePool::kEngineCount), files);
  const double five =
      StampRun(engine, numdesk::EnginePool::kEngineCount, work / "five", files, counts);
  const double one = StampRun(engine, 1, work / "one", files, counts);
  const double count = static_cast<double>(files.size());
  std::uint64_t pages = 0;
  for (const std::uint32_t pages_of_one : counts) pages += pages_of_one;
  std::printf("documents: %zu, cores: %u\n", files.size(), std::thread::hardware_concurrency());
  std::printf("pages: %llu\n", static_cast<unsigned long long>(pages));
  std::printf("five engines: %.3f s, %.1f documents/s\n", five, count / five);
  std::printf("one engine:   %.3f s, %.1f documents/s\n", one, count / one);
  std::printf("ratio: %.2f\n", one / five);
  return 0;
}
