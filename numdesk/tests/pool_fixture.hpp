#pragma once
// A pool of real or scripted engines in temporary XDG folders, and what a test needs around
// it: waiting for engines, the engines' processes, and the check that nothing is left behind.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine_fixtures.hpp"
#include "pool/engine_pool.hpp"

namespace numdesk::testing {

namespace et = numerengine::testing;

// The processes whose parent is this one, zombies included.
std::set<pid_t> ChildProcesses();

class PoolTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // A pool of `count` engines of `program`, started at once.
  EnginePool& StartPool(const std::filesystem::path& program, int count,
                        std::chrono::milliseconds deadline = EnginePool::kConnectDeadline);
  // Acquires an engine, waiting up to `limit` for one to be idle.
  std::uint64_t AcquireWithin(std::chrono::milliseconds limit = std::chrono::seconds(20));
  pid_t EnginePid(std::uint64_t id);
  // Kills the engine lent under `id` and waits until it has ended (it stays unreaped).
  void KillEngine(std::uint64_t id);
  // Stops (SIGSTOP) `count` engines that are idle, and gives them back to the pool. TearDown
  // lets those still there run again, so that a failed test leaves none stopped.
  std::vector<pid_t> StopIdleEngines(int count);
  // The socket files in the pool's runtime folder.
  std::set<std::string> Sockets() const;
  // A "/nmv/countpages" request for `file`.
  static numerel::RequestWrapper CountRequest(const std::filesystem::path& file,
                                              const std::string& id = "");

  et::TempDir dir;
  et::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().string()};
  et::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
  et::ScopedEnv log{"NUMERENGINE_LOG", "error"};
  std::set<pid_t> childrenBefore = ChildProcesses();
  std::set<pid_t> engines;             // every engine a test has looked at
  std::vector<pid_t> stopped_engines;  // by StopIdleEngines, and by tests that stop their own
  std::unique_ptr<EnginePool> pool;
};

}  // namespace numdesk::testing
