// The shared loop through a fake pipeline: work that gives up with requests in flight ends
// the loop at once, every engine given back and no reply awaited.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_job_pipeline.hpp"
#include "pool/pipelined_work.hpp"

namespace numdesk {
namespace {

using numdesk_test::FakePipeline;

// Sends one request per key while engines are idle, and gives up at the report after its
// `takes_to_give_up`-th completion.
class GivingUpWork final : public PipelinedWork {
 public:
  GivingUpWork(JobPipeline& pipeline, std::size_t keys, int takes_to_give_up)
      : pipeline_(pipeline), keys_(keys), takes_to_give_up_(takes_to_give_up) {}

  void SendMore() override {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/countpages");
    for (; next_ < keys_ && pipeline_.Lend(next_); ++next_)
      pipeline_.Send(next_, request, WriteRetry::kOnce);
  }
  void Take(JobPipeline::Completion& done) override {
    ++taken_;
    if (!done.failure) pipeline_.Release(done.key);
  }
  void Report() override { abandoned_ = taken_ >= takes_to_give_up_; }
  bool Finished() const override { return next_ == keys_; }
  bool Abandoned() const override { return abandoned_; }

 private:
  JobPipeline& pipeline_;
  const std::size_t keys_;
  const int takes_to_give_up_;
  std::size_t next_ = 0;
  int taken_ = 0;
  bool abandoned_ = false;
};

TEST(PipelinedWork, GivingUpEndsTheLoopAtOnceAndGivesBackEveryEngine) {
  struct Case {
    int takes_to_give_up;
    int waits;     // the loop waited this often, and no more after the work gave up
    int given_up;  // engines that owed a reply when the work gave up
  };
  // Three engines, five keys; a wait answers only the last request owed, with a failure.
  const Case cases[] = {{0, 0, 3}, {1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.takes_to_give_up);
    FakePipeline pipeline(3, FakePipeline::Order::kOnePerWait, [](std::size_t, const auto&) {
      return JobPipeline::Completion{0, {}, std::make_exception_ptr(std::runtime_error("no"))};
    });
    GivingUpWork work(pipeline, 5, c.takes_to_give_up);
    RunPipelined(
        pipeline, work, [] { return false; }, std::chrono::milliseconds(0));
    EXPECT_EQ(pipeline.waits, c.waits);
    EXPECT_EQ(pipeline.given_up, c.given_up);
    EXPECT_EQ(pipeline.sent.size(), 3u) << "nothing is sent after giving up";
    EXPECT_TRUE(pipeline.AllLoansEnded());
    EXPECT_EQ(pipeline.idle(), 3);
  }
}

}  // namespace
}  // namespace numdesk
