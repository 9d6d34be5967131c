// One stamp run of a document through a real engine, in a process of its own so that its
// memory is the desktop's alone: the run's peak and what stays after it, as /proc shows them.
// A small document is stamped first, so that what every run sets up once is there before.
//   stamp_memory_probe ENGINE WARM_UP_FILE FILE PAGES BATES_TEXT
// Prints "key: value" lines: rss_before_kib, peak_kib, rss_after_kib, request_bytes, seconds
// and the run's CSV log.
#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.hpp"
#include "pool/engine_pool.hpp"
#include "progress/worker_messages.hpp"
#include "runs/run_job.hpp"
#include "stamp/location_bits.hpp"
#include "worker_finish_watcher.hpp"

namespace {

using numdesk_test::FinishWatcher;

// A line of /proc/self/status in KiB, 0 when it is missing.
std::uint64_t StatusKib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1));
  return 0;
}

// From here on VmHWM counts from what the process holds now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::unique_ptr<numdesk::StampSettings> Settings(const std::string& bates_text) {
  numdesk::StampOptions options;
  options.bates_text = bates_text;
  options.location_bits = numdesk::kLocationBottom | numdesk::kLocationRight;
  options.distance_in_points = 18;
  options.font_size_in_points = 12;
  return std::make_unique<numdesk::StampSettings>(options);
}

// Stamps `file`, listed with `pages`; the run's CSV log.
std::string StampRun(numdesk::EnginePool& pool, const std::string& bates_text,
                     const std::filesystem::path& file, std::int32_t pages) {
  FinishWatcher page;
  std::vector<numdesk::RunDocument> documents{
      {&page, 0, platform::bytes_to_utf16(file.native()), pages}};
  numdesk::RunJob job(
      Settings(bates_text), std::move(documents),
      std::make_unique<numdesk::ProgressReporter>(&page, numdesk::ProgressReporter::Mode::kAppend),
      pool);
  job.Start();
  numdesk_test::WaitForTheEnd(page);
  // Whatever the run posted is taken before its memory is looked at.
  QCoreApplication::processEvents();
  return job.CsvText();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: stamp_memory_probe ENGINE WARM_UP_FILE FILE PAGES BATES_TEXT\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::filesystem::path file = argv[3];
  const auto pages = static_cast<std::int32_t>(std::stol(argv[4]));
  const std::string bates_text = argv[5];
  numdesk::EnginePool pool(argv[1], 1);
  pool.startAll();
  std::printf("warm_up_csv: %s\n", StampRun(pool, bates_text, argv[2], 1).c_str());

  const std::uint64_t before = StatusKib("VmRSS");
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  const std::string csv = StampRun(pool, bates_text, file, pages);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t peak = StatusKib("VmHWM");
  const std::uint64_t after = StatusKib("VmRSS");

  // The request's own bytes, written again for the same document as the run wrote it.
  const std::uint64_t request_bytes =
      Settings(bates_text)
          ->BuildStampRequest(platform::bytes_to_utf16(file.native()), pages)
          .size();
  std::printf("rss_before_kib: %llu\npeak_kib: %llu\nrss_after_kib: %llu\n",
              static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
              static_cast<unsigned long long>(after));
  std::printf("request_bytes: %llu\nseconds: %.2f\ncsv: %s\n",
              static_cast<unsigned long long>(request_bytes), seconds, csv.c_str());
  return 0;
}
