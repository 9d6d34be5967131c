// The worker side of progress reporting against a window that records what reaches it,
// through a real event loop and the reporter's own flush timer.
#include <poll.h>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <future>
#include <latch>
#include <thread>
#include <type_traits>
#include <utility>

#include "progress/progress_registry.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/user_canceled_exception.hpp"
#include "progress/worker_cancel_state.hpp"
#include "progress/worker_messages.hpp"
#include "recording_window.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

using numdesk_test::Received;
using numdesk_test::RecordingWindow;
using numdesk_test::RunEventLoopFor;
using numdesk_test::WaitUntil;
using namespace std::chrono_literals;

constexpr int kRemovedText = 61314;  // "Removed Bates numbers from %s."

TEST(ProgressReporter, TextsOfOneTickArriveAsOneMessage) {
  struct Case {
    ProgressReporter::Mode mode;
    QString expected;
  };
  // In append mode every text ends with CRLF and the three arrive joined; in replace mode only the
  // last text of the tick is kept, without CRLF.
  const Case cases[] = {
      {ProgressReporter::Mode::kAppend,
       "Removed Bates numbers from /a.pdf.\r\nRemoved Bates numbers from /b.pdf.\r\n"
       "Removed Bates numbers from /c.pdf.\r\n"},
      {ProgressReporter::Mode::kReplace, "Removed Bates numbers from /c.pdf."},
  };
  for (const Case& c : cases) {
    RecordingWindow window;
    ProgressReporter reporter(&window, c.mode);
    for (const char* path : {"/a.pdf", "/b.pdf", "/c.pdf"})
      reporter.Say(kRemovedText, {QString::fromUtf8(path)});
    // The first tick comes later than 300 ms after the first Say.
    RunEventLoopFor(300ms);
    EXPECT_TRUE(window.Of(WM_WORKER_LOG_TEXT).empty()) << "no text before the first tick";
    ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_LOG_TEXT).empty(); }));
    // At least one more tick passes, which must post nothing since nothing new was said.
    RunEventLoopFor(500ms);
    const auto texts = window.Of(WM_WORKER_LOG_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.expected);
    // The idle reporter's next tick stops the timer.
    EXPECT_FALSE(window.TimerActive());
  }
}

TEST(ProgressReporter, PositionsArePostedTruncatedAndOnlyWhenChanged) {
  RecordingWindow window;
  ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
  // 12.9 is posted as 12: positions are cut toward zero, not rounded.
  reporter.SetPos(12.9);
  EXPECT_TRUE(reporter.Flush());
  reporter.SetPos(12.9);
  // Flush returns false when it has nothing new to post.
  EXPECT_FALSE(reporter.Flush()) << "the position already posted";
  // Step makes 12.9 into 13.9 and AddPos(-0.5) into 13.4, posted as 13.
  reporter.Step();
  reporter.AddPos(-0.5);
  EXPECT_TRUE(reporter.Flush());
  reporter.SetPos(1e12);  // beyond 32 bits: the largest position
  // Payload strings collect and go out together as one WM_WORKER_STRING on the next flush.
  reporter.AppendPayload("a;b\r\n");
  reporter.AppendPayload("c;d\r\n");
  EXPECT_TRUE(reporter.Flush());
  // No Flush follows: the range is posted without one, -2.7 cut to -2 and 5e10 capped at
  // 2147483647.
  reporter.SetRange(-2.7, 5e10);
  QCoreApplication::processEvents();

  std::vector<std::intptr_t> positions;
  for (const Received& entry : window.Of(WM_WORKER_SET_POS)) positions.push_back(entry.wparam);
  // Three positions for the three flushes that returned true; the repeated 12.9 added none.
  EXPECT_EQ(positions, (std::vector<std::intptr_t>{12, 13, 2147483647}));
  const auto data = window.Of(WM_WORKER_STRING);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].data, "a;b\r\nc;d\r\n");
  const auto ranges = window.Of(WM_WORKER_SET_RANGE);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].wparam, -2);
  EXPECT_EQ(ranges[0].lparam, 2147483647);
}

TEST(ProgressReporter, ATickWithoutAReporterStopsTheTimerAndPendingTextIsDropped) {
  RecordingWindow window;
  {
    // The reporter registers itself for the window on construction; Say only stores text for a
    // later tick.
    ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
    reporter.Say(kRemovedText, {QStringLiteral("/lost.pdf")});
    EXPECT_EQ(ProgressRegistry::Instance().Find(&window), &reporter);
  }
  // Destroying the reporter removes its registry entry.
  EXPECT_EQ(ProgressRegistry::Instance().Find(&window), nullptr);
  // The flush timer is a child of the window and outlives the reporter; its next tick finds no
  // reporter and stops itself.
  EXPECT_TRUE(WaitUntil([&] { return window.findChild<QTimer*>() != nullptr; }));
  EXPECT_TRUE(WaitUntil([&] { return !window.TimerActive(); }, 2s));
  // What was said before the reporter went away is never posted.
  EXPECT_TRUE(window.Of(WM_WORKER_LOG_TEXT).empty());
}

TEST(ProgressReporter, AnOlderReporterLeavesItsSuccessorsEntryInPlace) {
  RecordingWindow window;
  auto older = std::make_unique<ProgressReporter>(&window, ProgressReporter::Mode::kAppend);
  ProgressReporter newer(&window, ProgressReporter::Mode::kAppend);
  // The registry keeps one reporter per window, the one made last.
  EXPECT_EQ(ProgressRegistry::Instance().Find(&window), &newer);
  // Destroying the older reporter leaves an entry that names another reporter untouched.
  older.reset();
  EXPECT_EQ(ProgressRegistry::Instance().Find(&window), &newer);
  // The timer still reaches the newer reporter.
  newer.Say(kRemovedText, {QStringLiteral("/new.pdf")});
  ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_LOG_TEXT).empty(); }));
  EXPECT_EQ(window.Of(WM_WORKER_LOG_TEXT)[0].text, "Removed Bates numbers from /new.pdf.\r\n");
}

// A worker reporting flat out reaches the window in batches at most every 400 ms, loses
// nothing that it finished, and never waits for the window.
TEST(ProgressReporter, ABusyWorkerIsHeardInBatches) {
  RecordingWindow window;
  std::atomic<int> said = 0;
  // Runs its own thread with no event loop, so every message must come through the window's loop
  // on the main thread.
  std::jthread worker([&] {
    ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
    const auto end = std::chrono::steady_clock::now() + 1300ms;
    while (std::chrono::steady_clock::now() < end) {
      reporter.Say(kRemovedText, {QString::number(said.load())});
      reporter.Step();
      ++said;
      std::this_thread::sleep_for(100us);
    }
    // Finish posts the last batch and then WM_WORKER_FINISHED, the last message received.
    reporter.Finish();
  });
  ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); }));
  worker.join();
  RunEventLoopFor(500ms);

  const auto texts = window.Of(WM_WORKER_LOG_TEXT);
  // 1300 ms at one tick per 400 ms gives about three ticks plus the final flush; 3 to 5 batches
  // allow for timing.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_LE(texts.size(), 5u);
  int lines = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    lines += static_cast<int>(texts[i].text.count(QStringLiteral("\r\n")));
    // Ticks 400 ms apart; what the final flush posts may follow a tick closely.
    if (i > 0 && i + 1 < texts.size()) {
      // 350 rather than 400 ms leaves slack for scheduling.
      EXPECT_GE(texts[i].at_ms - texts[i - 1].at_ms, 350);
    }
  }
  // Each Say adds one CRLF-ended line, so equal totals show nothing was lost.
  EXPECT_EQ(lines, said.load());
  // Each loop both steps and counts, so the last position posted equals the count.
  EXPECT_EQ(window.Of(WM_WORKER_SET_POS).back().wparam, said.load());
  // Positions are batched like text, one per batch at most.
  EXPECT_LE(window.Of(WM_WORKER_SET_POS).size(), 5u);
  EXPECT_EQ(window.received.back().message, WM_WORKER_FINISHED);
  EXPECT_FALSE(window.TimerActive());
}

TEST(ProgressReporter, ACancelReachesTheWorkerAsUserCanceledException) {
  // UserCanceledException does not derive from std::exception, so the inner handler lets it
  // through to the outer one.
  static_assert(!std::is_base_of_v<std::exception, UserCanceledException>);
  RecordingWindow window;
  std::atomic<bool> canceled_seen = false;
  std::atomic<int> steps = 0;
  std::jthread worker([&] {
    ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
    try {
      try {
        while (true) {
          if (reporter.IsCanceled()) throw UserCanceledException();
          reporter.Step();
          ++steps;
          std::this_thread::sleep_for(1ms);
        }
      } catch (const std::exception&) {
        ADD_FAILURE() << "a cancel is no failure";
      }
    } catch (const UserCanceledException&) {
      canceled_seen = true;
    }
    // Finish comes after the catch, so the window gets WM_WORKER_FINISHED after a cancel too.
    reporter.Finish();
  });
  ASSERT_TRUE(WaitUntil([&] { return steps > 20; }));
  // No question is waiting, so the cancel can only reach the worker through IsCanceled.
  EXPECT_FALSE(window.state.question_waiting());
  EXPECT_TRUE(window.state.Cancel());
  ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); }));
  worker.join();
  EXPECT_TRUE(canceled_seen);
}

TEST(ProgressReporter, AskWaitsForTheAnswerAndReadsTheCancelFlag) {
  RecordingWindow window;
  std::atomic<int> answers = 0;
  // second starts true, so a false result can only come from the second answer.
  std::atomic<bool> first = false, second = true;
  std::jthread worker([&] {
    ProgressReporter reporter(&window, ProgressReporter::Mode::kReplace);
    first = reporter.Ask(kRemovedText, {QStringLiteral("/q1.pdf")});
    ++answers;
    second = reporter.Ask(kRemovedText, {QStringLiteral("/q2.pdf")});
    ++answers;
  });
  ASSERT_TRUE(WaitUntil([&] { return window.state.question_waiting(); }));
  // The question's text came first, without waiting for a tick.
  ASSERT_EQ(window.received.back().message, WM_WORKER_QUESTION);
  // Replace mode: the text has no CRLF.
  EXPECT_EQ(window.Of(WM_WORKER_LOG_TEXT).back().text, "Removed Bates numbers from /q1.pdf.");
  RunEventLoopFor(200ms);
  EXPECT_EQ(answers, 0) << "the worker waits for the user";
  // Continue answers true; the worker then asks its second question.
  EXPECT_TRUE(window.state.Continue());
  ASSERT_TRUE(WaitUntil([&] { return window.state.question_waiting(); }));
  EXPECT_EQ(answers, 1);
  // A cancel during a question answers it false.
  EXPECT_TRUE(window.state.Cancel());
  ASSERT_TRUE(WaitUntil([&] { return answers == 2; }));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

// A worker's reporter never waits for the window's thread: made while that thread takes no
// message, it starts at once, already cancelled when the window had cancelled its worker, and
// the window still gets its callback later.
TEST(ProgressReporter, AReporterStartsWithoutTheWindowsThreadAndSeesAnEarlierCancel) {
  for (const bool canceled : {false, true}) {
    SCOPED_TRACE(canceled);
    RecordingWindow window;
    // A cancel state made on the window before any reporter exists, cancelled or not before the
    // worker starts.
    WorkerCancelState marking(&window);
    marking.Start();
    if (canceled) EXPECT_TRUE(marking.Cancel());
    std::promise<std::pair<bool, bool>> started;
    std::future<std::pair<bool, bool>> start = started.get_future();
    std::jthread worker([&] {
      ProgressReporter reporter(&window, ProgressReporter::Mode::kReplace);
      // A descriptor that becomes readable once cancelled; a timeout of 0 makes poll only check,
      // never block.
      pollfd wake{reporter.CancelDescriptor(), POLLIN, 0};
      started.set_value({reporter.IsCanceled(), ::poll(&wake, 1, 0) == 1});
    });
    // The window's thread waits here without taking messages; a reporter that waited for it
    // is let go afterwards, so that the test ends either way.
    const bool at_once = start.wait_for(10s) == std::future_status::ready;
    // The callback registration is a message to the window, recorded only once WaitUntil runs the
    // event loop.
    ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_ADD_CANCEL_CALLBACK).empty(); }));
    EXPECT_TRUE(at_once) << "the reporter waited for the window's thread";
    // IsCanceled and the descriptor must both match whether the cancel came first.
    EXPECT_EQ(start.get(), std::make_pair(canceled, canceled));
  }
}

}  // namespace
}  // namespace numdesk
