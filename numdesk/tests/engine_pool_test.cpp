// The pool with real engines: five connect and count pages side by side as qpdf does, ids are
// lent in order and never again, engines that fail are replaced, the engines' errors arrive as
// the desktop's exceptions, and nothing outlives the pool.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_client.hpp"
#include "errors/engine_exceptions.hpp"
#include "pool/guid_string.hpp"
#include "platform/utf8.hpp"
#include "pool_fixture.hpp"
#include "stamp_options.hpp"
#include "vitrel/errors.hpp"

namespace numdesk::testing {
namespace {

class RealEnginePool : public PoolTest {
 protected:
  EnginePool& Start(int count = EnginePool::kEngineCount) {
    return StartPool(et::engine_binary(), count);
  }

  // The page count through the pool, on the calling thread.
  unsigned CountThroughPool(const std::filesystem::path& file) {
    std::uint64_t id = 0;
    while ((id = pool->acquire()) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pool->send(CountRequest(file, NewGuidString()), id);
    numerel::ResponseWrapper reply;
    pool->receive(reply, id);
    pool->release(id);
    return reply.count_pages().page_count();
  }

  // The exception's text from one request on a fresh engine, which is released afterwards.
  std::string ErrorText(const numerel::RequestWrapper& request) {
    const std::uint64_t id = AcquireWithin();
    pool->send(request, id);
    numerel::ResponseWrapper reply;
    std::string text = "(no exception)";
    try {
      pool->receive(reply, id);
    } catch (const std::exception& error) {
      text = error.what();
    }
    pool->release(id);
    return text;
  }
};

TEST_F(RealEnginePool, FiveEnginesCountFromSeveralThreadsAsQpdfDoes) {
  Start();
  std::vector<std::filesystem::path> files;
  for (int pages = 1; pages <= 12; ++pages) {
    files.push_back(dir / ("doc" + std::to_string(pages) + ".pdf"));
    et::qpdf_rewrite(et::simple_pdf(pages),
                     pages % 2 == 0 ? std::vector<std::string>{"--object-streams=generate"}
                                    : std::vector<std::string>{},
                     files.back());
  }
  // Five engines, each its own process, all connected and lent at once.
  std::set<pid_t> pids;
  for (std::uint64_t expected = 1; expected <= 5; ++expected) {
    const std::uint64_t id = AcquireWithin();
    EXPECT_EQ(id, expected);
    pids.insert(EnginePid(id));
  }
  EXPECT_EQ(pids.size(), 5u);
  EXPECT_EQ(pool->acquire(), 0u);
  for (std::uint64_t id = 1; id <= 5; ++id) pool->release(id);

  std::mutex mutex;
  std::map<std::filesystem::path, unsigned> counted;
  std::vector<std::thread> workers;
  std::atomic<std::size_t> next = 0;
  for (int worker = 0; worker < 6; ++worker)
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < files.size() * 3; i = next++) {
        const std::filesystem::path& file = files[i % files.size()];
        const unsigned pages = CountThroughPool(file);
        std::lock_guard lock(mutex);
        EXPECT_TRUE(!counted.contains(file) || counted[file] == pages) << file;
        counted[file] = pages;
      }
    });
  for (std::thread& worker : workers) worker.join();
  for (const std::filesystem::path& file : files)
    EXPECT_EQ(counted[file], et::qpdf_page_count(file)) << file;
}

// Another user who made the runtime folder first does not stop the engines: they work on
// sockets in a private folder that the desktop makes under the temporary folder.
TEST_F(RealEnginePool, AForeignRuntimeFolderLeavesTheEnginesAFolderOfTheirOwn) {
  const auto other = et::other_user();
  if (!other) GTEST_SKIP() << "needs root to act as a second user";
  const std::filesystem::path taken = dir / "numerel";
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(::chown(taken.c_str(), other->uid, other->gid), 0);
  std::filesystem::create_directory(dir / "tmp");
  et::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
  et::qpdf_rewrite(et::simple_pdf(3), {}, dir / "a.pdf");

  Start(2);
  EXPECT_EQ(CountThroughPool(dir / "a.pdf"), 3u);
  std::vector<std::filesystem::path> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp")) made.push_back(entry);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].filename().string().starts_with("numerel-")) << made[0];
  struct stat info {};
  ASSERT_EQ(::lstat(made[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(taken)) << "nothing of ours in the other user's folder";
}

TEST_F(RealEnginePool, IdsAreLentInOrderAndNeverReused) {
  Start(2);
  EXPECT_EQ(AcquireWithin(), 1u);
  EXPECT_EQ(AcquireWithin(), 2u);
  EXPECT_EQ(pool->acquire(), 0u);
  pool->release(1);
  pool->release(1);  // not lent any more: ignored
  pool->release(77);
  EXPECT_EQ(pool->acquire(), 3u);
  numerel::ResponseWrapper reply;
  try {
    pool->receive(reply, 1);
    FAIL() << "a released id was read";
  } catch (const IoException& error) {
    EXPECT_STREQ(error.what(), "No such pipe: 1");
    EXPECT_EQ(error.code(), 0u);
  }
  pool->abandon(2);
  pool->abandon(2);  // not lent: no second replacement
  EXPECT_THROW(pool->lookup(2), IoException);
  EXPECT_THROW(pool->send(CountRequest(dir / "x.pdf"), 2), IoException);
  // The abandoned engine's replacement joins the pool under a new id.
  EXPECT_EQ(AcquireWithin(), 4u);
  EXPECT_EQ(pool->acquire(), 0u);
}

TEST_F(RealEnginePool, EngineErrorsArriveWithTheirTexts) {
  Start(1);
  const std::filesystem::path plain = dir / "plain.pdf";
  et::qpdf_rewrite(et::simple_pdf(2), {}, plain);
  const std::filesystem::path encrypted = dir / "encrypted.pdf";
  et::qpdf_rewrite(et::simple_pdf(2), {"--encrypt", "user", "owner", "256", "--"}, encrypted);
  const std::filesystem::path text = dir / "notes.txt";
  et::write_file(text, "Just some text, not a document.\n");

  EXPECT_EQ(ErrorText(CountRequest(dir / "missing.pdf")), "The file was not found.");
  EXPECT_EQ(ErrorText(CountRequest(encrypted)), "The file is encrypted and cannot be modified.");
  EXPECT_EQ(ErrorText(CountRequest(text)), "The file format is not understood by this program.");

  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  EXPECT_EQ(ErrorText(save), "No pending save.");
  numerel::RequestWrapper undo;
  undo.set_uri("/nmv/undo");
  *undo.mutable_undo()->mutable_file_path() = CountRequest(plain).count_pages().file_path();
  EXPECT_EQ(ErrorText(undo), "The file has no stamp to undo.");
  numerel::RequestWrapper unknown;
  unknown.set_uri("/nmv/nope");
  EXPECT_EQ(ErrorText(unknown), "Bad uri: /nmv/nope");
}

TEST_F(RealEnginePool, AnEngineKilledMidRequestIsReplaced) {
  Start();
  const std::filesystem::path file = dir / "three.pdf";
  et::qpdf_rewrite(et::simple_pdf(3), {}, file);
  std::vector<std::uint64_t> others;
  const std::uint64_t id = AcquireWithin();
  const pid_t killed = EnginePid(id);
  for (int i = 1; i < EnginePool::kEngineCount; ++i) others.push_back(AcquireWithin());
  // Stopped first, so that the engine dies before it can answer however fast it is.
  ASSERT_EQ(::kill(killed, SIGSTOP), 0);
  pool->send(CountRequest(file), id);
  KillEngine(id);
  numerel::ResponseWrapper reply;
  EXPECT_THROW(pool->receive(reply, id), IoException);
  pool->abandon(id);
  for (std::uint64_t other : others) pool->release(other);
  // Back to five engines: the four survivors and the replacement.
  std::set<pid_t> pids;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) pids.insert(EnginePid(AcquireWithin()));
  EXPECT_EQ(pids.size(), 5u);
  EXPECT_FALSE(pids.contains(killed));
}

TEST_F(RealEnginePool, ASaveIsNeverRetriedOnAnotherEngine) {
  Start(2);
  const std::uint64_t id = AcquireWithin();
  KillEngine(id);
  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  try {
    pool->send(save, id);
    FAIL() << "the save was sent";
  } catch (const IoException& error) {
    EXPECT_STRNE(error.what(), "");
    EXPECT_NE(error.code(), 0u);
  }
  pool->abandon(id);
}

TEST_F(RealEnginePool, ASaveInFlightWhenThePoolGoesIsNeverCutShort) {
  Start(1);
  const std::filesystem::path file = dir / "stamped.pdf";
  et::qpdf_rewrite(et::simple_pdf(3), {}, file);
  const std::string original = et::read_file(file);
  StampSettings settings(BatesOptions("ABC[bates-number:000001]"));
  numerel::RequestWrapper stamp;
  BuildStampRequest(settings, platform::bytes_to_utf16(file.native()), 3, stamp);
  const std::uint64_t id = AcquireWithin();
  pool->send(stamp, id);
  numerel::ResponseWrapper stamped;
  pool->receive(stamped, id);
  ASSERT_EQ(stamped.stamp().page_count(), 3u);
  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  pool->send(save, id);
  // Gone before the reply is read: an engine that had begun the save finishes it and ends by
  // itself; one that had not yet read it leaves the file as it was, since no one hears a reply.
  pool.reset();
  EXPECT_EQ(et::run_tool("qpdf", {"--check", file.string()}).exit_code, 0);
  if (et::read_file(file) == original) return;
  const std::string text =
      et::run_tool("pdftotext", {"-f", "3", "-l", "3", file.string(), "-"}).output;
  EXPECT_NE(text.find("ABC000003"), std::string::npos) << text;
}

// Stopped engines (SIGSTOP), one idle and one with a request in flight, do not keep the pool
// going: it ends them at once and reaps them, the running ones too, and nothing is left.
TEST_F(RealEnginePool, WhenThePoolGoesStoppedEnginesAreEndedAndReaped) {
  Start();
  const std::filesystem::path file = dir / "two.pdf";
  et::qpdf_rewrite(et::simple_pdf(2), {}, file);
  const std::vector<pid_t> idle = StopIdleEngines(1);
  std::uint64_t busy = 0;
  while (busy == 0 || EnginePid(busy) == idle.at(0)) busy = AcquireWithin();
  const pid_t asked = EnginePid(busy);
  ASSERT_EQ(::kill(asked, SIGSTOP), 0);
  stopped_engines.push_back(asked);
  pool->send(CountRequest(file), busy);
  const auto going = std::chrono::steady_clock::now();
  pool.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - going, EnginePool::kSilenceBound);
  EXPECT_EQ(ChildProcesses(), childrenBefore);
  for (const pid_t pid : {idle.at(0), asked})
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
}

// The threads of this process that bear the pool's name; any other thread (a library's, a
// sanitizer's) is not counted.
std::size_t PoolThreads() {
  std::size_t named = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    if (et::read_file(task.path() / "comm") == std::string(EnginePool::kThreadName) + "\n") ++named;
  return named;
}

// The program shuts the pool down before the protocol library: from then on no thread of the
// pool may send, so the pool's thread has ended when the call returns, and every engine with it,
// those still connecting too.
TEST_F(RealEnginePool, AfterShutDownNoThreadOrEngineOfThePoolIsLeft) {
  Start();
  EXPECT_EQ(PoolThreads(), 1u);
  pool->shutDown();
  EXPECT_EQ(PoolThreads(), 0u) << "the pool's thread still runs";
  EXPECT_EQ(ChildProcesses(), childrenBefore);
  pool->shutDown();
  pool.reset();
  EXPECT_EQ(ChildProcesses(), childrenBefore);
}

TEST_F(RealEnginePool, EnginesGetOneMagickHomeAndNoOutput) {
  et::ScopedEnv magick("MAGICK_HOME", (dir / "magick").string());
  Start(1);
  const std::uint64_t id = AcquireWithin();
  const pid_t pid = EnginePid(id);
  std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::vector<std::string> magickHomes;
  for (std::string entry; std::getline(environ, entry, '\0');)
    if (entry.starts_with("MAGICK_HOME=")) magickHomes.push_back(entry);
  EXPECT_EQ(magickHomes, std::vector<std::string>{"MAGICK_HOME=" + (dir / "magick").string()});
  for (int fd : {1, 2})
    EXPECT_EQ(
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)),
        "/dev/null");
  // Connected: the socket file is gone.
  EXPECT_EQ(Sockets(), std::set<std::string>{});
  pool->release(id);
}

// Nobody reads the engines' log: they run at warn, unless the user asked for a level.
TEST_F(RealEnginePool, EnginesLogAtWarnUnlessTheUserSetALevel) {
  const struct {
    std::optional<std::string> userLevel;
    std::string engineLevel;
  } cases[] = {{std::nullopt, "warn"}, {"trace", "trace"}, {"Debug", "Debug"}, {"", "warn"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userLevel.value_or("(unset)"));
    et::ScopedEnv level("NUMERENGINE_LOG", c.userLevel);
    Start(1);
    const std::uint64_t id = AcquireWithin();
    std::ifstream environ("/proc/" + std::to_string(EnginePid(id)) + "/environ", std::ios::binary);
    std::vector<std::string> levels;
    for (std::string entry; std::getline(environ, entry, '\0');)
      if (entry.starts_with("NUMERENGINE_LOG=")) levels.push_back(entry);
    EXPECT_EQ(levels, std::vector<std::string>{"NUMERENGINE_LOG=" + c.engineLevel});
    pool->release(id);
    pool.reset();
  }
}

// What a launcher may leave the desktop without close-on-exec: an open document and a pipe.
TEST_F(RealEnginePool, EnginesHoldNoneOfTheDesktopsDescriptors) {
  const std::filesystem::path document = dir / "open.pdf";
  et::qpdf_rewrite(et::simple_pdf(1), {}, document);
  const int file = ::open(document.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  const auto targets = [](const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::error_code error;
      found.insert(std::filesystem::read_symlink(entry.path(), error).string());
    }
    return found;
  };
  std::set<std::string> leaked;
  for (int fd : {file, ends[0], ends[1]})
    leaked.insert(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string());
  ASSERT_TRUE(leaked.contains(document.string()));

  Start(1);
  const std::uint64_t id = AcquireWithin();
  const std::set<std::string> held = targets("/proc/" + std::to_string(EnginePid(id)) + "/fd");
  for (int fd : {file, ends[0], ends[1]}) ::close(fd);
  for (const std::string& target : leaked) EXPECT_FALSE(held.contains(target)) << target;
  pool->release(id);
}

TEST_F(RealEnginePool, AnIdleEngineThatEndsIsReapedAtOnceAndReplaced) {
  Start(1);
  const std::uint64_t id = AcquireWithin();
  const pid_t pid = EnginePid(id);
  pool->release(id);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Reaped without any request: not even a zombie is left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::filesystem::exists("/proc/" + std::to_string(pid)) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "engine " << pid;
  const std::filesystem::path file = dir / "two.pdf";
  et::qpdf_rewrite(et::simple_pdf(2), {}, file);
  EXPECT_EQ(CountThroughPool(file), 2u);
}

TEST_F(RealEnginePool, NoEngineIsAvailableBeforeAnyStarted) {
  pool = std::make_unique<EnginePool>(et::engine_binary(), 1);
  try {
    pool->acquire();
    FAIL() << "an engine was lent";
  } catch (const IoException& error) {
    EXPECT_STREQ(error.what(), "No engine is available. None was started.");
  }
}

TEST_F(RealEnginePool, AMissingEngineProgramIsNamedAndALaterJobTriesAgain) {
  const std::filesystem::path program = dir / "numerengine";
  pool = std::make_unique<EnginePool>(program, 2);
  try {
    pool->startAll();
    FAIL() << "a missing program started";
  } catch (const wkx::CreateProcessFailedException& error) {
    // The program and the cause, in the words a user acts on.
    EXPECT_EQ(std::string(error.what()),
              "Failed to create process " + program.string() + ": No such file or directory");
    EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ENOENT));
  }
  try {
    pool->acquire();
    FAIL() << "an engine was lent";
  } catch (const IoException& error) {
    EXPECT_TRUE(
        std::string(error.what())
            .starts_with("No engine is available. Failed to create process " + program.string()))
        << error.what();
  }

  // Once the program is there, the next job starts the pool's engines, no more than it has.
  std::filesystem::create_symlink(et::engine_binary(), program);
  pool->startMissing();
  pool->startMissing();
  const std::uint64_t first = AcquireWithin();
  const std::uint64_t second = AcquireWithin();
  EXPECT_EQ(pool->acquire(), 0u);
  EXPECT_EQ(ChildProcesses().size(), childrenBefore.size() + 2);
  pool->release(first);
  pool->release(second);
}

TEST_F(RealEnginePool, AtExitEveryEngineEndsByItselfAndIsReaped) {
  const std::filesystem::path file = dir / "five.pdf";
  et::qpdf_rewrite(et::simple_pdf(5), {}, file);
  et::ScopedEnv engine("NUMERENGINE_EXE", et::engine_binary().string());
  const et::ToolRun probe = et::run_tool(POOL_EXIT_PROBE, {file.string()});
  ASSERT_EQ(probe.exit_code, 0);
  std::istringstream lines(probe.output);
  std::set<pid_t> pids;
  for (pid_t pid = 0; lines >> pid;) pids.insert(pid);
  EXPECT_EQ(pids.size(), 5u) << probe.output;
  // The probe reaped its engines before it ended: not even a zombie is left.
  for (pid_t pid : pids)
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
  EXPECT_EQ(Sockets(), std::set<std::string>{});
}

TEST(EngineLocations, TheEngineAndImageMagickAreFoundOrNamed) {
  {
    et::ScopedEnv engine("NUMERENGINE_EXE", std::nullopt);
    try {
      EnginePool::findEngineExe();
      FAIL() << "an engine was found beside the tests";
    } catch (const std::exception& error) {
      // Where it looked, and what the user can do.
      const std::string folder =
          std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
      EXPECT_EQ(std::string(error.what()),
                "Numerel cannot start its engine: there is no program numerengine in " + folder +
                    ", the folder Numerel runs from.\r\n\r\nInstall numerengine beside Numerel "
                    "(installing Numerel again puts it there), or set NUMERENGINE_EXE to the path "
                    "of numerengine. Until then no pages can be counted, stamped or undone.");
    }
  }
  {
    et::ScopedEnv engine("NUMERENGINE_EXE", et::engine_binary().string());
    EXPECT_EQ(EnginePool::findEngineExe(), et::engine_binary());
  }
  {
    et::ScopedEnv engine("NUMERENGINE_EXE", "/opt/engine");
    try {
      EnginePool::findEngineExe();
      FAIL() << "a missing engine was taken";
    } catch (const std::exception& error) {
      EXPECT_TRUE(
          std::string(error.what())
              .starts_with(
                  "Numerel cannot start its engine: NUMERENGINE_EXE names /opt/engine, which is no "
                  "program file."))
          << error.what();
    }
  }
  et::TempDir empty;
  {
    et::ScopedEnv home("MAGICK_HOME", "/opt/magick");
    EXPECT_EQ(EnginePool::findImageMagick(), "/opt/magick");
  }
  et::ScopedEnv home("MAGICK_HOME", std::nullopt);
  EXPECT_EQ(EnginePool::findImageMagick(), "");  // identify and convert on the search path
  et::ScopedEnv path("PATH", empty.path().string());
  try {
    EnginePool::findImageMagick();
    FAIL() << "ImageMagick was found on an empty search path";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(),
                 "MAGICK_HOME and magick not found, nor identify and convert on the search path.");
  }
}

}  // namespace
}  // namespace numdesk::testing
