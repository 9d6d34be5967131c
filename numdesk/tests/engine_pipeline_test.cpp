// The engine pipeline with scripted engines: how a loan ends after each kind of failure, and a
// request whose write failed waiting for the next idle engine without holding up the job.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pool/engine_pipeline.hpp"
#include "pool_fixture.hpp"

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
  // fail while the pool still counts it as running.
  void HangUp(std::uint64_t id) {
    pool->send(Scripted("hang-up:" + marker.string()), id, 0);
    numerel::ResponseWrapper reply;
    pool->receive(reply, id);
    const auto give_up = Clock::now() + 10s;
    while (!fs::exists(marker) && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs::exists(marker)) << "the engine did not hang up";
  }
  void LetHungUpEngineGo() const { et::write_file(marker.string() + ".go", ""); }

  fs::path marker = dir / "hung-up";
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
    pipeline.Send(7, Scripted(row.directive), 1);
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
  pipeline.Send(0, Scripted("empty"), 1);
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

}  // namespace
}  // namespace numdesk::testing
