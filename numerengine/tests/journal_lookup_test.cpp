// Opening a document looks up its journals without listing the journal folder: an engine that
// opens many documents lists the folder once, when it first uses it, and opens nothing in it
// again document by document, as strace sees its system calls.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"

extern char** environ;

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

// Whether a tracer is attached to the process `pid`.
bool traced(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10)) != 0;
  return false;
}

std::size_t lines_with(const std::string& text, std::string_view call, std::string_view part) {
  std::istringstream lines(text);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find(call) != std::string::npos && line.find(part) != std::string::npos) ++count;
  return count;
}

TEST(JournalLookup, AnEngineListsItsJournalFolderOnceHoweverManyDocumentsItOpens) {
  if (run_tool("strace", {"-V"}).exit_code != 0) GTEST_SKIP() << "strace is not installed";
  constexpr int kDocuments = 25;
  TempDir dir;
  const fs::path data = dir / "data";
  const fs::path journals = data / "TallowmereSoftware" / "Numerel" / "journals";
  fs::create_directories(journals);
  fs::permissions(journals, fs::perms::owner_all, fs::perm_options::replace);
  // A journal file, and a slot file as the version before left it.
  write_file(journals / "updates-0.journal", "");
  write_file(journals / "0.journal", "");
  for (const auto& name : {"updates-0.journal", "0.journal"})
    fs::permissions(journals / name, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
  fs::create_directory(dir / "docs");
  for (int i = 0; i < kDocuments; ++i)
    write_file(dir / "docs" / fmt::format("doc{}.pdf", i), simple_pdf(i % 3 + 1));

  fs::create_directory(dir / "engine");
  EngineProcess engine(dir / "engine", {"run-server", (dir / "engine" / "engine.sock").string()},
                       {{"XDG_DATA_HOME", data.string()}, {"NUMERENGINE_LOG", "warn"}});
  auto stream = connect_when_listening(dir / "engine" / "engine.sock");
  ASSERT_TRUE(stream.has_value());

  const fs::path log = dir / "strace.log";
  const std::string pid = std::to_string(engine.pid());
  std::vector<std::string> arguments = {"strace", "-f",  "-qq", "-e", "trace=openat,getdents64",
                                        "-o",     log,   "-p",  pid};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t tracer = -1;
  ASSERT_EQ(::posix_spawnp(&tracer, "strace", nullptr, nullptr, argv.data(), environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!traced(engine.pid()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!traced(engine.pid())) {
    ::kill(tracer, SIGKILL);
    ::waitpid(tracer, nullptr, 0);
    GTEST_SKIP() << "strace could not attach to the engine";
  }

  for (int i = 0; i < kDocuments; ++i) {
    const numerel::ResponseWrapper counted = exchange(
        *stream, count_request(dir / "docs" / fmt::format("doc{}.pdf", i), std::to_string(i)));
    EXPECT_TRUE(counted.has_count_pages()) << counted.DebugString();
    EXPECT_EQ(counted.count_pages().page_count(), static_cast<unsigned>(i % 3 + 1));
  }
  ::kill(tracer, SIGINT);
  int status = 0;
  ::waitpid(tracer, &status, 0);
  const std::string calls = read_file(log);

  // Every document was opened while traced, and the folder listed once at most.
  EXPECT_GE(lines_with(calls, "openat(", "/docs/doc"), static_cast<std::size_t>(kDocuments))
      << calls;
  EXPECT_LE(lines_with(calls, "getdents64(", ""), 2u) << calls;
  EXPECT_LE(lines_with(calls, "openat(", "journal"), 3u) << calls;
  // The empty slot of the version before was removed when the folder was listed.
  EXPECT_FALSE(fs::exists(journals / "0.journal"));
}

}  // namespace
}  // namespace numerengine::testing
