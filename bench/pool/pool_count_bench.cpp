// Counts the pages of many PDF files three ways in one run: through the engine pool with five
// engines, through it with one, and by running "numerengine count-pages" once per file, one
// after the other. Every way must give the same counts; prints each one's time and its ratio
// to the five-engine pool's.
//   pool_count_bench ENGINE FILE...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/utf8.hpp"
#include "pool/engine_pool.hpp"
#include "support/started_pool.hpp"
#include "pool/guid_string.hpp"
#include "protocol/os_string_units.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Counts = std::vector<unsigned>;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The counts of all files, with as many callers as the pool has engines.
Counts CountThroughPool(const std::filesystem::path& engine, int engines,
                        const std::vector<std::filesystem::path>& files, double& seconds) {
  const auto started = bench::StartedPool(engine, engines);
  numdesk::EnginePool& pool = *started;

  Counts counts(files.size());
  std::atomic<std::size_t> next = 0;
  const auto start = Clock::now();
  std::vector<std::thread> callers;
  for (int caller = 0; caller < engines; ++caller)
    callers.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        std::uint64_t id = 0;
        while ((id = pool.acquire()) == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        numerel::RequestWrapper request;
        request.set_id(numdesk::NewGuidString());
        request.set_uri("/nmv/countpages");
        *request.mutable_count_pages()->mutable_file_path() =
            numdesk::ToOsString(platform::bytes_to_utf16(files[i].native()));
        pool.send(request, id);
        numerel::ResponseWrapper reply;
        pool.receive(reply, id);
        pool.release(id);
        counts[i] = reply.count_pages().page_count();
      }
    });
  for (std::thread& caller : callers) caller.join();
  seconds = SecondsSince(start);
  return counts;
}

Counts CountOneByOne(const std::filesystem::path& engine,
                     const std::vector<std::filesystem::path>& files, double& seconds) {
  Counts counts;
  const auto start = Clock::now();
  // At the level the pool gives its engines, so that the ways differ only in how they count.
  const char* level = std::getenv("NUMERENGINE_LOG");
  const std::vector<platform::EnvironmentSetting> environment{
      {"NUMERENGINE_LOG", std::string(level != nullptr ? level : "warn")}};
  for (const std::filesystem::path& file : files) {
    auto run = platform::run_capturing_output(
        {engine.string(), {"count-pages", file.string()}, environment}, 1 << 16);
    if (!run || !run->status.success()) {
      std::fprintf(stderr, "count-pages failed on %s\n", file.c_str());
      std::exit(1);
    }
    counts.push_back(static_cast<unsigned>(std::stoul(run->output)));
  }
  seconds = SecondsSince(start);
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ENGINE FILE...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path engine = argv[1];
  const std::vector<std::filesystem::path> files(argv + 2, argv + argc);

  double five = 0, one = 0, sequential = 0;
  const Counts byFive = CountThroughPool(engine, numdesk::EnginePool::kEngineCount, files, five);
  const Counts byOne = CountThroughPool(engine, 1, files, one);
  const Counts byProcess = CountOneByOne(engine, files, sequential);
  if (byFive != byProcess || byOne != byProcess) {
    std::fprintf(stderr, "the counts differ between the ways of counting\n");
    return 1;
  }
  std::printf("%zu files\n%-28s %10s %8s\n", files.size(), "way", "seconds", "ratio");
  for (const auto& [name, seconds] :
       {std::pair{"pool, five engines", five}, std::pair{"pool, one engine", one},
        std::pair{"count-pages, one by one", sequential}})
    std::printf("%-28s %10.3f %8.2f\n", name, seconds, seconds / five);
  return 0;
}
