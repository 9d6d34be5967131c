/*
 * Implements PoolTest's helpers through Linux's /proc. A child process is found by reading the
 * stat line of each numeric /proc entry and comparing its parent with this process. TearDown lets
 * stopped engines run again and destroys the pool. It then checks that the children match the set
 * taken when the fixture was built, that no engine a test looked at still has a /proc entry, and
 * that the runtime folder holds no sockets. AcquireWithin and StopIdleEngines record pids into
 * engines and stopped_engines for TearDown to use.
 */
#include "pool_fixture.hpp"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/utf8.hpp"
#include "protocol/os_string_units.hpp"

namespace numdesk::testing {
namespace {

// The state letter and parent of a process, from /proc/<pid>/stat; nullopt once it is gone.
std::optional<std::pair<char, pid_t>> StateAndParent(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  // A process with no stat file gives no line, and so gives nullopt.
  if (!std::getline(file, text)) return std::nullopt;
  // The name in parentheses may hold blanks; the fields after its last ')' do not.
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  char state = '?';
  pid_t parent = 0;
  // The first field after the name is the state letter and the second is the parent's pid.
  fields >> state >> parent;
  return std::pair(state, parent);
}

}  // namespace

std::set<pid_t> ChildProcesses() {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only numeric entries are processes; names such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const auto process = StateAndParent(pid);
    // A process that ends between the listing and the read gives nullopt and is skipped.
    if (process && process->second == ::getpid()) children.insert(pid);
  }
  return children;
}

void PoolTest::TearDown() {
  const std::set<pid_t> children = ChildProcesses();
  // Only pids still among this process's children get SIGCONT, so stopped engines run again before
  // the pool is destroyed.
  for (pid_t pid : stopped_engines)
    if (children.contains(pid)) ::kill(pid, SIGCONT);
  pool.reset();
  EXPECT_EQ(ChildProcesses(), childrenBefore) << "engines or zombies are left";
  for (pid_t engine : engines)
    EXPECT_FALSE(StateAndParent(engine)) << "engine " << engine << " runs on";
  EXPECT_EQ(Sockets(), std::set<std::string>{});
}

EnginePool& PoolTest::StartPool(const std::filesystem::path& program, int count,
                                std::chrono::milliseconds deadline) {
  pool = std::make_unique<EnginePool>(program, count, deadline);
  pool->startAll();
  return *pool;
}

std::uint64_t PoolTest::AcquireWithin(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // An id of 0 means no engine was idle on this try.
    if (const std::uint64_t id = pool->acquire(); id != 0) {
      engines.insert(EnginePid(id));
      return id;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "no engine became idle in time";
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

pid_t PoolTest::EnginePid(std::uint64_t id) { return pool->lookup(id)->process.pid(); }

void PoolTest::KillEngine(std::uint64_t id) {
  const pid_t pid = EnginePid(id);
  ASSERT_GT(pid, 0) << "kill() would signal a whole process group";
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  for (int tries = 0; tries < 1000; ++tries) {
    const auto process = StateAndParent(pid);
    // A zombie counts as ended because nothing here reaps it. The loop allows up to 1000 tries of
    // 5 ms, about five seconds.
    if (!process || process->first == 'Z') return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FAIL() << "engine " << pid << " did not end";
}

std::vector<pid_t> PoolTest::StopIdleEngines(int count) {
  std::vector<std::uint64_t> lent;
  // Every engine is held before any is released, so the count are distinct. Each is released
  // before SIGSTOP, so the pool counts it as idle while it cannot answer.
  for (int i = 0; i < count; ++i) lent.push_back(AcquireWithin());
  std::vector<pid_t> pids;
  for (std::uint64_t id : lent) {
    const pid_t pid = EnginePid(id);
    pool->release(id);
    EXPECT_GT(pid, 0);
    if (pid <= 0) continue;
    EXPECT_EQ(::kill(pid, SIGSTOP), 0);
    stopped_engines.push_back(pid);
    pids.push_back(pid);
  }
  return pids;
}

std::set<std::string> PoolTest::Sockets() const {
  std::set<std::string> names;
  std::error_code error;
  // With the error_code form, a missing folder gives an empty set instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "numerel", error))
    names.insert(entry.path().filename().string());
  return names;
}

numerel::RequestWrapper PoolTest::CountRequest(const std::filesystem::path& file,
                                               const std::string& id) {
  numerel::RequestWrapper request;
  request.set_id(id);
  request.set_uri("/nmv/countpages");
  *request.mutable_count_pages()->mutable_file_path() =
      ToOsString(platform::bytes_to_utf16(file.native()));
  return request;
}

}  // namespace numdesk::testing
