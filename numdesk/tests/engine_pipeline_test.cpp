// The engine pipeline with scripted engines: how a loan ends after each kind of failure, a
// request whose write failed waiting for the next idle engine without holding up the job and
// then leaving as the same bytes, the edges of a drain's bound, waits that end on an engine
// given back, and keys lent an engine behind another key's request.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pool/engine_connection.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool_fixture.hpp"
#include "stamp_options.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request whose id tells the fake engine how to answer.
numerel::RequestWrapper Scripted(const std::string& directive) {
  numerel::RequestWrapper request;
  request.set_id(directive);
  request.set_uri("/nmv/countpages");
  return request;
}

class PipelineTest : public PoolTest {
 protected:
  void TearDown() override {
    LetHungUpEngineGo();
    PoolTest::TearDown();
  }

  // The completions of the first wait that brings any.
  static std::vector<EnginePipeline::Completion> NextCompletions(EnginePipeline& pipeline) {
    const auto give_up = Clock::now() + 10s;
    while (Clock::now() < give_up) {
      std::vector<EnginePipeline::Completion> done = pipeline.Wait(50ms);
      if (!done.empty()) return done;
    }
    ADD_FAILURE() << "no completion came";
    return {};
  }

  // The engine lent to the test under `id` answers, closes its pipe and runs on: writes to it
  // fail while the pool still counts it as running. Each engine hangs up under a marker of its
  // own.
  void HangUp(std::uint64_t id) {
    marker = dir / ("hung-up-" + std::to_string(++hung_up_engines));
    pool->send(Scripted("hang-up:" + marker.string()), id);
    numerel::ResponseWrapper reply;
    pool->receive(reply, id);
    const auto give_up = Clock::now() + 10s;
    while (!fs::exists(marker) && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs::exists(marker)) << "the engine did not hang up";
  }
  void LetHungUpEngineGo() const {
    if (hung_up_engines > 0) et::write_file(marker.string() + ".go", "");
  }
  // Hangs up the pool's one engine, which stays idle.
  void HangUpTheEngine() {
    const std::uint64_t id = AcquireWithin();
    HangUp(id);
    pool->release(id);
  }

  // Whether `condition` came true within a generous bound.
  template <class Condition>
  static bool WaitUntilTrue(Condition condition) {
    const auto give_up = Clock::now() + 20s;
    while (!condition()) {
      if (Clock::now() > give_up) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  fs::path marker;  // of the last engine that hung up
  int hung_up_engines = 0;
};

// An engine that answered, even with an error, owes nothing and goes back to the pool; one whose
// reply could not be read is replaced. Either way the failure itself ends the loan.
TEST_F(PipelineTest, AnEngineThatAnsweredWithAnErrorGoesBackAndALostOneIsReplaced) {
  numerel::ResponseWrapper encrypted;
  encrypted.mutable_error()->set_error_code(numerel::Encrypted);
  const fs::path error_reply = dir / "error-reply";
  et::write_file(error_reply, encrypted.SerializeAsString());
  struct Case {
    std::string directive;
    std::string text;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"reply:" + error_reply.string(), "The file is encrypted and cannot be modified.", false},
      {"exit", "The engine closed its pipe before it replied.", true},
      {"length:67108865",
       "The engine's reply of 67108865 bytes is longer than the limit of 67108864 bytes.", true},
  };
  StartPool(FAKE_ENGINE, 1);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.directive);
    const std::uint64_t before = AcquireWithin();
    const pid_t engine = EnginePid(before);
    pool->release(before);

    EnginePipeline pipeline(*pool);
    ASSERT_TRUE(pipeline.Lend(7));
    pipeline.Send(7, Scripted(row.directive), WriteRetry::kOnce);
    const std::vector<EnginePipeline::Completion> done = NextCompletions(pipeline);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].key, 7u);
    EXPECT_EQ(done[0].FailureText(), row.text);
    EXPECT_EQ(done[0].EngineLost(), row.lost);
    EXPECT_FALSE(pipeline.IsLent(7));
    EXPECT_EQ(pipeline.Owing(), 0u);

    const std::uint64_t after = AcquireWithin(5s);
    ASSERT_NE(after, 0u);
    EXPECT_EQ(EnginePid(after) == engine, !row.lost) << "the engine " << engine;
    pool->release(after);
  }
}

// A write that fails on the lent engine neither fails the request nor holds up the job while no
// engine is idle: the request waits, and goes out on the next engine given back, before any new
// key is lent one.
TEST_F(PipelineTest, ARequestWhoseWriteFailedWaitsForTheNextIdleEngineWithoutBlocking) {
  // Long enough that a send which waits for the replacement shows.
  StartPool(FAKE_ENGINE, 2, 5s);
  const std::uint64_t hung_up = AcquireWithin();
  const std::uint64_t other = AcquireWithin();
  HangUp(hung_up);
  pool->release(hung_up);
  // The hung-up engine's replacement never connects.
  const et::ScopedEnv hang("FAKE_ENGINE_START", "hang");

  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(pipeline.Lend(0));
  const Clock::time_point sent = Clock::now();
  pipeline.Send(0, Scripted("empty"), WriteRetry::kOnce);
  EXPECT_LT(Clock::now() - sent, 1s) << "the send waited for an engine";
  EXPECT_TRUE(pipeline.IsOwing(0));
  EXPECT_EQ(pipeline.Owing(), 1u);
  EXPECT_TRUE(pipeline.Wait(100ms).empty());

  pool->release(other);
  EXPECT_FALSE(pipeline.Lend(1)) << "a new key overtook the waiting request";
  const std::vector<EnginePipeline::Completion> done = NextCompletions(pipeline);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].key, 0u);
  EXPECT_FALSE(done[0].failure) << done[0].FailureText();
  EXPECT_EQ(done[0].reply.response_case(), numerel::ResponseWrapper::RESPONSE_NOT_SET);
  pipeline.Release(0);
}

// Once the drain's bound has passed, a reply that has arrived is still taken.
TEST_F(PipelineTest, PastTheBoundAReplyThatHasArrivedIsStillTaken) {
  const et::ScopedEnv gates("FAKE_ENGINE_COUNT_GATES", "1");
  StartPool(FAKE_ENGINE, 1);
  pool->setSilenceBound(0ms);
  const fs::path counted = dir / "counted";
  et::write_file(counted, "123");
  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(WaitUntilTrue([&] { return pipeline.Lend(0); }));
  pipeline.Send(0, CountRequest(counted), WriteRetry::kOnce);
  ASSERT_TRUE(WaitUntilTrue([&] { return fs::exists(counted.string() + ".asked"); }));
  et::write_file(counted.string() + ".go", "");
  ASSERT_TRUE(WaitUntilTrue([&] { return fs::exists(counted.string() + ".answered"); }));
  pipeline.Drain();
  const std::vector<EnginePipeline::Completion> done = pipeline.Wait(0ms);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].failure) << done[0].FailureText();
  EXPECT_EQ(done[0].reply.count_pages().page_count(), 3u);
  pipeline.Release(0);
}

// After a drain each owed request has the whole silence bound from its own send, or from the
// drain when it was sent before: a request sent during the drain is not given up with those
// sent before it.
TEST_F(PipelineTest, EachOwedRequestHasTheBoundFromItsOwnSend) {
  const et::ScopedEnv gates("FAKE_ENGINE_COUNT_GATES", "1");
  StartPool(FAKE_ENGINE, 2);
  constexpr auto kBound = 3s;
  pool->setSilenceBound(kBound);
  const fs::path first = dir / "first";
  const fs::path second = dir / "second";
  et::write_file(first, "1");
  et::write_file(second, "2");
  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(WaitUntilTrue([&] { return pipeline.Lend(0); }));
  ASSERT_TRUE(WaitUntilTrue([&] { return pipeline.Lend(1); }));
  pipeline.Send(0, CountRequest(first), WriteRetry::kOnce);
  ASSERT_TRUE(WaitUntilTrue([&] { return fs::exists(first.string() + ".asked"); }));
  pipeline.Drain();
  const auto drained = Clock::now();
  // Half the bound later, as a save follows its stamp's reply during a drain.
  std::this_thread::sleep_for(kBound / 2);
  pipeline.Send(1, CountRequest(second), WriteRetry::kOnce);
  const auto second_sent = Clock::now();

  std::vector<EnginePipeline::Completion> done = NextCompletions(pipeline);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].key, 0u);
  EXPECT_EQ(done[0].FailureText(), "The engine did not answer in time and was stopped.");
  EXPECT_GE(Clock::now() - drained, kBound);
  EXPECT_TRUE(pipeline.IsOwing(1)) << "the later request keeps its bound";
  done = NextCompletions(pipeline);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].key, 1u);
  EXPECT_GE(Clock::now() - second_sent, kBound);
}

// A request that never left: none of the pool's engines could be started any more, or its
// first engine failed and no other became idle before the bound passed. Its failure is told
// once, never as "No such pipe"; it is not called silent, and no engine is counted as lost with
// it, since none held it.
TEST_F(PipelineTest, ARequestThatNeverLeftIsNeitherSilentNorToldTwice) {
  // A copy of the engine program, removed once its one engine has hung up.
  const fs::path program = dir / "engine";
  fs::copy_file(FAKE_ENGINE, program);
  StartPool(program, 1);
  HangUpTheEngine();
  fs::remove(program);
  {
    EnginePipeline pipeline(*pool);
    ASSERT_TRUE(pipeline.Lend(0));
    try {
      pipeline.Send(0, Scripted("empty"), WriteRetry::kOnce);
      ADD_FAILURE() << "the request was sent";
    } catch (const IoException& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("No engine is available.")) << error.what();
    }
    EXPECT_FALSE(pipeline.IsOwing(0));
    for (const EnginePipeline::Completion& done : pipeline.Wait(0ms))
      ADD_FAILURE() << "told again: " << done.FailureText();
  }

  LetHungUpEngineGo();
  pool.reset();
  StartPool(FAKE_ENGINE, 1);
  pool->setSilenceBound(0ms);
  HangUpTheEngine();
  // The hung-up engine's replacement never connects.
  const et::ScopedEnv hang("FAKE_ENGINE_START", "hang");
  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(pipeline.Lend(0));
  pipeline.Send(0, Scripted("empty"), WriteRetry::kOnce);
  EXPECT_TRUE(pipeline.IsOwing(0));
  pipeline.Drain();
  const std::vector<EnginePipeline::Completion> done = pipeline.Wait(0ms);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].FailureText(),
            "No engine became free to take the request before the run stopped; the document "
            "was not touched.");
  EXPECT_FALSE(done[0].EngineLost());
}

// A request whose write failed, when every replacement ends before it connects, fails with the
// reason the pool gives instead of waiting for an engine that will never come.
TEST_F(PipelineTest, ARetryWithoutAnyEngineLeftFailsInsteadOfWaiting) {
  StartPool(FAKE_ENGINE, 1);
  HangUpTheEngine();
  const et::ScopedEnv start("FAKE_ENGINE_START", "exit");
  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(pipeline.Lend(0));
  std::string text;
  try {
    pipeline.Send(0, Scripted("empty"), WriteRetry::kOnce);
    const std::vector<EnginePipeline::Completion> done = NextCompletions(pipeline);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].key, 0u);
    text = done[0].FailureText();
  } catch (const IoException& error) {
    text = error.what();  // the replacements were lost before the send was over
  }
  EXPECT_EQ(text, std::string("No engine is available. The engine ") + FAKE_ENGINE +
                      " ended before it connected (exit code 3).");
  EXPECT_FALSE(pipeline.IsLent(0));
}

// A job with a request to place waits for an engine of the pool without ticking: its wait ends
// as soon as an engine is given back.
TEST_F(PipelineTest, AWaitEndsWhenAnEngineIsGivenBack) {
  StartPool(FAKE_ENGINE, 1);
  const std::uint64_t held = AcquireWithin();
  EnginePipeline pipeline(*pool);
  EXPECT_FALSE(pipeline.Lend(0));
  pool->release(held);
  const Clock::time_point waited = Clock::now();
  EXPECT_TRUE(pipeline.Wait(60s).empty());
  EXPECT_LT(Clock::now() - waited, 30s) << "the wait did not see the engine come back";
  EXPECT_TRUE(pipeline.Lend(0));
}

// The writes of one request, told by where its bytes lie.
std::atomic<const char*> watched_bytes{nullptr};
std::atomic<int> watched_writes{0};
void CountWatchedWrites(const FramedRequest& request, pid_t) {
  if (request.Parts().front().data() == watched_bytes.load()) ++watched_writes;
}

// A request whose first write failed goes to the next engine as the very bytes it was built
// as: a long stamp request is neither built again nor copied for the retry.
TEST_F(PipelineTest, ARetriedRequestLeavesAsTheSameBytes) {
  StartPool(FAKE_ENGINE, 2, 5s);
  const std::uint64_t hung_up = AcquireWithin();
  const std::uint64_t other = AcquireWithin();
  HangUp(hung_up);
  pool->release(hung_up);
  const et::ScopedEnv hang("FAKE_ENGINE_START", "hang");

  StampSettings settings(BatesOptions("ABC000001"));
  const FramedRequest request = settings.BuildStampRequest(u"/d/long.pdf", 100'000);
  ASSERT_GT(request.Parts().size(), 3u) << "the request fills more than one block";
  watched_bytes = request.Parts().front().data();
  watched_writes = 0;
  struct Observing {
    Observing() { SetRequestWriteObserver(&CountWatchedWrites); }
    ~Observing() { SetRequestWriteObserver(nullptr); }
  } observing;

  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(pipeline.Lend(0));
  pipeline.Send(0, request, WriteRetry::kOnce);
  EXPECT_EQ(watched_writes.load(), 1);
  pool->release(other);
  const std::vector<EnginePipeline::Completion> done = NextCompletions(pipeline);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].failure) << done[0].FailureText();
  EXPECT_EQ(watched_writes.load(), 2);
  pipeline.Release(0);
}

// Keys lent an engine behind another key's request, the engines answering page counts only
// once the test lets them go.
class BehindTest : public PipelineTest {
 protected:
  // A document whose count the engine holds until Go: it counts `pages` pages.
  fs::path Gated(const std::string& name, int pages) {
    const fs::path file = dir / name;
    et::write_file(file, std::string(static_cast<std::size_t>(pages), 'x'));
    return file;
  }
  static void Go(const fs::path& gated) { et::write_file(gated.string() + ".go", ""); }
  // The engine that holds the gated count, once it has said so.
  static pid_t AskedEngine(const fs::path& gated) {
    const fs::path asked = gated.string() + ".asked";
    if (!WaitUntilTrue([&] { return fs::exists(asked) && !et::read_file(asked).empty(); }))
      return 0;
    const pid_t pid = std::stoi(et::read_file(asked));
    return pid > 0 ? pid : 0;
  }
  // The completions of every wait until `count` have come, in the order they came.
  static std::vector<EnginePipeline::Completion> Completions(EnginePipeline& pipeline,
                                                             std::size_t count) {
    std::vector<EnginePipeline::Completion> all;
    for (int waits = 0; all.size() < count && waits < 4; ++waits)
      for (EnginePipeline::Completion& done : NextCompletions(pipeline)) {
        if (!done.failure) pipeline.Release(done.key);
        all.push_back(std::move(done));
      }
    return all;
  }

  // The one engine of a pool of one, left idle.
  pid_t TheEngine() {
    const std::uint64_t id = AcquireWithin();
    const pid_t engine = EnginePid(id);
    pool->release(id);
    return engine;
  }
  // Key 1 asks the gated count, and key 2 is sent behind it on the same engine.
  static void SendBehindGatedCount(EnginePipeline& pipeline, const fs::path& gated) {
    ASSERT_TRUE(pipeline.Lend(1));
    pipeline.Send(1, CountRequest(gated), WriteRetry::kOnce);
    ASSERT_TRUE(pipeline.LendBehind(2, 1));
    pipeline.Send(2, Scripted("behind"), WriteRetry::kOnce);
  }

  et::ScopedEnv gates{"FAKE_ENGINE_COUNT_GATES", "1"};
};

// The key behind is answered after the key ahead, by the same engine, which nothing else is
// lent meanwhile and which goes back to the pool once both replies are in.
TEST_F(BehindTest, AKeyLentBehindAnotherIsAnsweredAfterItByTheSameEngine) {
  StartPool(FAKE_ENGINE, 1);
  const pid_t engine = TheEngine();
  const fs::path gated = Gated("ahead.pdf", 3);

  EnginePipeline pipeline(*pool);
  ASSERT_TRUE(pipeline.Lend(1));
  EXPECT_FALSE(pipeline.LendBehind(2, 1)) << "the key ahead owes nothing yet";
  pipeline.Send(1, CountRequest(gated), WriteRetry::kOnce);
  EXPECT_FALSE(pipeline.Lend(2));
  ASSERT_TRUE(pipeline.LendBehind(2, 1));
  EXPECT_FALSE(pipeline.LendBehind(3, 1)) << "one key behind at a time";
  pipeline.Send(2, Scripted("behind"), WriteRetry::kOnce);
  EXPECT_FALSE(pipeline.LendBehind(3, 2)) << "nothing behind a key that waits itself";
  EXPECT_EQ(pipeline.Owing(), 2u);
  EXPECT_EQ(AskedEngine(gated), engine);
  Go(gated);

  const std::vector<EnginePipeline::Completion> done = Completions(pipeline, 2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].key, 1u);
  EXPECT_EQ(done[0].reply.count_pages().page_count(), 3u) << done[0].FailureText();
  EXPECT_EQ(done[1].key, 2u);
  EXPECT_FALSE(done[1].failure) << done[1].FailureText();
  EXPECT_EQ(pipeline.Owing(), 0u);
  const std::uint64_t after = AcquireWithin(5s);
  ASSERT_NE(after, 0u);
  EXPECT_EQ(EnginePid(after), engine) << "the engine was not given back";
  pool->release(after);
}

// The engine is lost before it answers the key ahead: that key fails as lost, and the request
// behind it goes to another engine, which answers it.
TEST_F(BehindTest, ARequestBehindAnEngineLostFirstGoesToAnotherEngine) {
  StartPool(FAKE_ENGINE, 2);
  const std::uint64_t a = AcquireWithin();
  const std::uint64_t b = AcquireWithin();
  pool->release(a);
  pool->release(b);
  const fs::path gated = Gated("ahead.pdf", 3);

  EnginePipeline pipeline(*pool);
  ASSERT_NO_FATAL_FAILURE(SendBehindGatedCount(pipeline, gated));
  const pid_t lost = AskedEngine(gated);
  ASSERT_GT(lost, 0);
  ASSERT_EQ(::kill(lost, SIGKILL), 0);

  const std::vector<EnginePipeline::Completion> done = Completions(pipeline, 2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].key, 1u);
  EXPECT_TRUE(done[0].EngineLost()) << done[0].FailureText();
  EXPECT_EQ(done[1].key, 2u);
  EXPECT_FALSE(done[1].failure) << done[1].FailureText();
  EXPECT_EQ(pipeline.Owing(), 0u);
}

// The key behind leaves before its reply (its stamp is discarded): the key ahead is still
// answered, and then the engine, which may hold what the request behind left, is replaced.
TEST_F(BehindTest, AKeyBehindThatLeavesEndsTheEngineAfterTheReplyAhead) {
  StartPool(FAKE_ENGINE, 1);
  const pid_t engine = TheEngine();
  const fs::path gated = Gated("ahead.pdf", 3);

  EnginePipeline pipeline(*pool);
  ASSERT_NO_FATAL_FAILURE(SendBehindGatedCount(pipeline, gated));
  pipeline.Abandon(2);
  EXPECT_FALSE(pipeline.IsLent(2));
  EXPECT_EQ(pipeline.Owing(), 1u);
  EXPECT_EQ(AskedEngine(gated), engine) << "the engine was ended before its reply";
  Go(gated);

  const std::vector<EnginePipeline::Completion> done = Completions(pipeline, 1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].key, 1u);
  EXPECT_EQ(done[0].reply.count_pages().page_count(), 3u) << done[0].FailureText();
  const std::uint64_t after = AcquireWithin(20s);
  ASSERT_NE(after, 0u);
  EXPECT_NE(EnginePid(after), engine) << "the engine went back with the request behind";
  pool->release(after);
}

}  // namespace
}  // namespace numdesk::testing
