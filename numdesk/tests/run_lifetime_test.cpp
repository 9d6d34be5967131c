// The Run page's run lifetime without the page or a worker: the worker's side is played by
// cancel callbacks, its cancel query and its end, in the orders a real one can give them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "progress/progress_callback.hpp"
#include "runs/run_lifetime.hpp"

namespace numdesk {
namespace {

// A worker's cancel callback that notes its calls in the test's record of events.
class NotedCallback final : public ProgressCallback {
 public:
  explicit NotedCallback(std::string& events) : events_(events) {}
  void Cancel() override { events_ += "cancel;"; }

 private:
  std::string& events_;
};

TEST(RunLifetime, OneRunAtATimeFromItsChecksToItsEnd) {
  RunLifetime lifetime;
  EXPECT_FALSE(lifetime.busy());
  // The checks' dialogs run nested event loops, in which a second run is refused unchecked.
  bool nested_checked = false;
  const auto refused = lifetime.TryBegin([&] {
    EXPECT_TRUE(lifetime.busy());
    EXPECT_EQ(lifetime.TryBegin([&] { return nested_checked = true; }), RunLifetime::Begin::kBusy);
    return false;
  });
  EXPECT_EQ(refused, RunLifetime::Begin::kRefused);
  EXPECT_FALSE(nested_checked);
  EXPECT_FALSE(lifetime.busy()) << "a refused run leaves the page idle";

  EXPECT_EQ(lifetime.TryBegin([] { return true; }), RunLifetime::Begin::kStarted);
  EXPECT_TRUE(lifetime.busy());
  EXPECT_EQ(lifetime.TryBegin([&] { return nested_checked = true; }), RunLifetime::Begin::kBusy);
  EXPECT_FALSE(nested_checked) << "a run while one runs is not even checked";
  const RunLifetime::End end = lifetime.Finished();
  EXPECT_FALSE(end.stopped);
  EXPECT_FALSE(end.close);
  EXPECT_FALSE(lifetime.busy());

  // A run whose worker could not start ends at once.
  EXPECT_EQ(lifetime.TryBegin([] { return true; }), RunLifetime::Begin::kStarted);
  lifetime.StartFailed();
  EXPECT_FALSE(lifetime.busy());
}

TEST(RunLifetime, AJobThatEndsWhileACancelIsPending) {
  std::string events;
  const auto announce = [&events] { events += "stopping;"; };
  // (close instead of Cancel, the worker asked whether to stop): what its end brings.
  const struct {
    bool close;
    bool asked;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    events.clear();
    RunLifetime lifetime;
    EXPECT_FALSE(lifetime.Stop(announce)) << "nothing runs: nothing to stop";
    ASSERT_EQ(lifetime.TryBegin([] { return true; }), RunLifetime::Begin::kStarted);
    const auto callback = std::make_shared<NotedCallback>(events);
    lifetime.cancel_state().AddCallback(callback);
    // Stop says whether the worker was told; Close whether the application may close now.
    const auto tell = [&] { return c.close ? lifetime.Close(announce) : lifetime.Stop(announce); };
    EXPECT_EQ(tell(), !c.close) << "a running worker holds the close";
    EXPECT_FALSE(tell()) << "told once: the second time announces and calls nothing";
    EXPECT_EQ(events, "stopping;cancel;") << "the page's word comes before the worker hears";
    EXPECT_TRUE(lifetime.stopping());
    // A worker that registers only now still hears of the stop.
    lifetime.cancel_state().AddCallback(callback);
    EXPECT_EQ(events, "stopping;cancel;cancel;");
    if (c.asked) {
      EXPECT_TRUE(lifetime.cancel_state().QueryCanceled());
    }

    const RunLifetime::End end = lifetime.Finished();
    EXPECT_EQ(end.stopped, c.asked) << "only a worker that saw the stop has stopped";
    EXPECT_EQ(end.close, c.close);
    EXPECT_FALSE(lifetime.busy());
    EXPECT_FALSE(lifetime.Stop(announce)) << "an ended run is not stopped again";
    EXPECT_TRUE(lifetime.Close(announce)) << "an idle page closes at once";
    EXPECT_EQ(events, "stopping;cancel;cancel;");
  }
}

}  // namespace
}  // namespace numdesk
