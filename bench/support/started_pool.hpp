#pragma once
// A pool whose engines have all connected, so that what a benchmark times is the work alone,
// as the desktop's engines are ready by its first request.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "pool/engine_pool.hpp"

namespace bench {

// Starts the engines of `pool` and returns once all `engines` are idle.
inline void StartAll(numdesk::EnginePool& pool, int engines) {
  pool.startAll();
  std::vector<std::uint64_t> ready;
  while (static_cast<int>(ready.size()) < engines) {
    if (const std::uint64_t id = pool.acquire())
      ready.push_back(id);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (std::uint64_t id : ready) pool.release(id);
}

inline std::unique_ptr<numdesk::EnginePool> StartedPool(const std::filesystem::path& engine,
                                                        int engines) {
  auto pool = std::make_unique<numdesk::EnginePool>(engine, engines);
  StartAll(*pool, engines);
  return pool;
}

}  // namespace bench
