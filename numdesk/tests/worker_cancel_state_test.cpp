// The window's side of cancelling a worker, as the progress dialog and the Run page use it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "progress/worker_cancel_state.hpp"

namespace numdesk {
namespace {

// Callback that records its number in a shared vector when cancelled, so a test can check which
// callbacks were called and in what order.
class NumberedCallback : public ProgressCallback {
 public:
  NumberedCallback(int number, std::vector<int>& calls) : number_(number), calls_(calls) {}
  void Cancel() override { calls_.push_back(number_); }

 private:
  int number_;
  // A reference: the vector must outlive every callback that writes to it.
  std::vector<int>& calls_;
};

// Whether `event` had been set: a waiter then returns at once. An event never set is set here
// after a bounded wait, so the waiter ends either way.
bool WasSet(AutoResetEvent& event) {
  // The promise is fulfilled only after Wait returns, so a ready future within two seconds shows
  // the event had already been set.
  std::promise<void> woken;
  std::future<void> woke = woken.get_future();
  std::jthread waiter([&] {
    event.Wait();
    woken.set_value();
  });
  if (woke.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
  // Setting the event lets the waiter's Wait return, so the jthread's join at the end of the scope
  // does not hang.
  event.Set();
  return false;
}

TEST(WorkerCancelState, ACancelCallsEachCallbackOnceAndLateOnesAtOnce) {
  std::vector<int> calls;
  auto first = std::make_shared<NumberedCallback>(1, calls);
  auto second = std::make_shared<NumberedCallback>(2, calls);
  auto late = std::make_shared<NumberedCallback>(3, calls);
  WorkerCancelState state;
  state.Start();
  state.AddCallback(first);
  {
    // This shared_ptr is the callback's only owner, so the callback is gone by the time Cancel
    // runs; the test expects it is neither called nor an error.
    auto gone = std::make_shared<NumberedCallback>(9, calls);
    state.AddCallback(gone);
  }
  state.AddCallback(second);
  EXPECT_TRUE(calls.empty());

  // The first Cancel of a running worker returns true and calls 1 then 2; the second returns false
  // and adds nothing.
  EXPECT_TRUE(state.Cancel());
  EXPECT_EQ(calls, (std::vector<int>{1, 2})) << "in registration order; a gone reporter is skipped";
  EXPECT_FALSE(state.Cancel()) << "a worker already told is not told again";
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  // Registered after the cancel, the callback is called at once, so calls becomes {1, 2, 3}.
  state.AddCallback(late);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(WorkerCancelState, TheStopIsSeenOnlyWhenTheWorkerAsksAfterIt) {
  WorkerCancelState state;
  state.Start();
  EXPECT_FALSE(state.QueryCanceled());
  EXPECT_TRUE(state.Cancel());
  EXPECT_TRUE(state.cancelling());
  // Cancelling sets cancelling at once, but cancel_seen waits until QueryCanceled reports the
  // stop.
  EXPECT_FALSE(state.cancel_seen()) << "the worker has not asked yet";
  EXPECT_TRUE(state.QueryCanceled());
  EXPECT_TRUE(state.cancel_seen());

  state.Finish();
  EXPECT_FALSE(state.running());
  EXPECT_TRUE(state.cancelling() && state.cancel_seen()) << "readable once the worker has ended";
  EXPECT_FALSE(state.Cancel()) << "nothing runs";
}

// Callbacks registered before Start, or during an earlier run, are dropped by the next Start.
TEST(WorkerCancelState, EachStartBeginsAfreshAndAnIdleStateCancelsNothing) {
  std::vector<int> calls;
  auto earlier = std::make_shared<NumberedCallback>(1, calls);
  WorkerCancelState state;
  state.AddCallback(earlier);
  EXPECT_FALSE(state.running());
  EXPECT_FALSE(state.Cancel()) << "no worker runs yet";
  EXPECT_FALSE(state.QueryCanceled());

  state.Start();
  // Added during the first run, this second registration is also forgotten when Finish and Start
  // follow.
  state.AddCallback(earlier);
  state.Finish();
  state.Start();
  EXPECT_TRUE(state.running());
  EXPECT_TRUE(state.Cancel());
  EXPECT_TRUE(calls.empty()) << "the last worker's callbacks are forgotten";
  EXPECT_TRUE(state.QueryCanceled());

  // A new Start clears both flags, so a worker that asks again sees no stop.
  state.Finish();
  state.Start();
  EXPECT_FALSE(state.cancelling());
  EXPECT_FALSE(state.cancel_seen());
  EXPECT_FALSE(state.QueryCanceled());
}

TEST(WorkerCancelState, QuestionsWaitForContinueOrCancel) {
  WorkerCancelState state;
  state.Start();
  // With no question pending, Continue has nothing to answer and returns false.
  EXPECT_FALSE(state.Continue()) << "no question";

  auto first = std::make_shared<AutoResetEvent>();
  EXPECT_TRUE(state.AddQuestion(first));
  EXPECT_TRUE(state.question_waiting());
  EXPECT_TRUE(state.Continue());
  EXPECT_FALSE(state.question_waiting());
  EXPECT_TRUE(WasSet(*first));
  EXPECT_FALSE(state.cancelling()) << "going on is no cancel";

  auto second = std::make_shared<AutoResetEvent>();
  EXPECT_TRUE(state.AddQuestion(second));
  // Cancel answers the pending question by setting its event, so the worker waiting on it wakes.
  EXPECT_TRUE(state.Cancel());
  EXPECT_FALSE(state.question_waiting());
  EXPECT_TRUE(WasSet(*second)) << "the cancel answers the waiting question";

  auto late = std::make_shared<AutoResetEvent>();
  // While cancelling, AddQuestion refuses the question and sets its event at once, so its waiter
  // never blocks.
  EXPECT_FALSE(state.AddQuestion(late)) << "while cancelling, no question waits for the user";
  EXPECT_FALSE(state.question_waiting());
  EXPECT_TRUE(WasSet(*late));
}

}  // namespace
}  // namespace numdesk
