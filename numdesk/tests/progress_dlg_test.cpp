// The progress dialog with real worker threads, driven by real clicks and key presses.
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>

#include "dialogs/progress_dlg.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/progress_thread.hpp"
#include "progress/user_canceled_exception.hpp"
#include "progress/worker_messages.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

using numdesk_test::RunEventLoopFor;
using numdesk_test::WaitUntil;
using namespace std::chrono_literals;

// Say and Ask take this id with an argument list; the expected status text is the format with %s
// replaced by the path passed.
constexpr int kRemovedText = 61314;  // "Removed Bates numbers from %s."

// A worker whose work is a function of its reporter.
class FunctionThread : public CProgressThread {
 public:
  using Work = std::function<void(ProgressReporter&)>;
  // The work is moved in, so anything it captures by reference must outlive Run; TearDown's wait
  // for the worker keeps each test's captures alive long enough.
  explicit FunctionThread(Work work) : work_(std::move(work)) {}

 protected:
  // Runs on the worker thread: binds a reporter to the dialog window in replace mode, runs the
  // work, then flushes what is still pending before returning 0; if the work throws, as the cancel
  // tests do with UserCanceledException, Flush and the return are skipped.
  int Run() override {
    ProgressReporter reporter(Window(), ProgressReporter::Mode::kReplace);
    work_(reporter);
    // Without this flush, text or a position set after the last timer tick would be dropped when
    // the reporter is destroyed.
    reporter.Flush();
    return 0;
  }

 private:
  Work work_;
};

// The dialog and its worker; the worker must be gone when the fixture ends.
class ProgressDialogTest : public testing::Test {
 protected:
  // The fixture never deletes the worker; it keeps only a QPointer, which goes null once the
  // thread object is destroyed elsewhere.
  void Start(FunctionThread::Work work) { StartWith(new FunctionThread(std::move(work))); }
  void StartWith(CProgressThread* worker) {
    thread = worker;
    // The worker is not run here; the tests rely on show or DoModal to get it going.
    dialog = std::make_unique<CProgressDlg>(nullptr, worker);
  }
  // Shown as the active window, so that its buttons can take the focus.
  void ShowActive() {
    dialog->show();
    dialog->activateWindow();
    // As an ASSERT inside a void helper, a failure only returns from ShowActive, so the calling
    // test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // Every test must let its worker end; a worker still blocked on a latch or an unanswered
  // question fails here once WaitUntil gives up.
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([&] { return thread.isNull(); })) << "the worker thread is left";
  }

  QString Status() const {
    // The read-only text box (id 1008) whose whole contents the tests compare, so in replace mode
    // it holds only the latest text.
    return FindControlAs<QPlainTextEdit>(dialog.get(), 1008)->toPlainText();
  }
  QPushButton* Button(int id) const { return FindControlAs<QPushButton>(dialog.get(), id); }
  QProgressBar* Bar() const { return FindControlAs<QProgressBar>(dialog.get(), 1006); }

  // A QPointer rather than a raw pointer, so the fixture can see the worker destroyed without
  // owning it.
  QPointer<CProgressThread> thread;
  // Destroyed after TearDown, so the dialog outlives the wait for its worker.
  std::unique_ptr<CProgressDlg> dialog;
};

TEST_F(ProgressDialogTest, ShowsItsControlsAndEndsByItselfWhenTheWorkerFinishes) {
  // The worker blocks here after its last report, so the checks in the timer run while it is
  // alive; counting down lets it finish, which ends DoModal.
  std::latch seen(1);
  Start([&](ProgressReporter& reporter) {
    reporter.SetRange(0, 4);
    reporter.Say(kRemovedText, {QStringLiteral("/a.pdf")});
    reporter.SetPos(3);
    reporter.Flush();
    seen.wait();
  });
  // A zero-delay single shot runs inside DoModal's event loop once the dialog is up; the WaitUntil
  // inside spins the loop again so the posted range and position reach the bar.
  QTimer::singleShot(0, dialog.get(), [&] {
    EXPECT_EQ(dialog->windowTitle(), "Progress");
    EXPECT_EQ(Button(1007)->text(), "Co&ntinue");
    EXPECT_FALSE(Button(1007)->isEnabled());
    EXPECT_EQ(Button(2)->text(), "Cancel");
    EXPECT_TRUE(FindControlAs<QPlainTextEdit>(dialog.get(), 1008)->isReadOnly());
    EXPECT_TRUE(WaitUntil([&] { return Bar()->value() == 3; }));
    EXPECT_EQ(Bar()->maximum(), 4);
    EXPECT_EQ(Status(), "Removed Bates numbers from /a.pdf.");
    seen.count_down();
  });
  // A worker that finishes on its own ends the modal loop with 2, the same number as the Cancel
  // button's id.
  EXPECT_EQ(dialog->DoModal(), 2);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->WorkerFailedToStart());
}

TEST_F(ProgressDialogTest, ContinueAnswersTheWorkersQuestion) {
  // -1 means not answered yet; Continue answers 1 and a cancel answers 0.
  std::atomic<int> answer = -1;
  Start([&](ProgressReporter& reporter) {
    answer = reporter.Ask(kRemovedText, {QStringLiteral("/ask.pdf")});
  });
  dialog->show();
  // Continue is enabled only while a question waits, and before this the worker may not have asked
  // yet.
  ASSERT_TRUE(WaitUntil([&] { return Button(1007)->isEnabled(); }));
  EXPECT_EQ(Status(), "Removed Bates numbers from /ask.pdf.");
  // 200 ms in which Ask must not return by itself.
  RunEventLoopFor(200ms);
  EXPECT_EQ(answer, -1) << "the worker waits for the user";
  QTest::mouseClick(Button(1007), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return answer != -1; }));
  EXPECT_EQ(answer, 1);
  // Answering disables Continue again, and the worker ending after Ask closes the dialog without
  // any click.
  EXPECT_FALSE(Button(1007)->isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }));
}

TEST_F(ProgressDialogTest, EscapeDuringAQuestionStopsTheWorkerAndCloseEndsTheDialog) {
  std::atomic<int> answer = -1;
  std::atomic<bool> threw = false;
  Start([&](ProgressReporter& reporter) {
    answer = reporter.Ask(kRemovedText, {QStringLiteral("/ask.pdf")});
    // threw is set before the check and cleared after it, so it stays true only if the throw left
    // the function.
    threw = true;
    if (reporter.IsCanceled()) throw UserCanceledException();
    threw = false;
  });
  ShowActive();
  ASSERT_TRUE(WaitUntil([&] { return Button(1007)->isEnabled(); }));
  // Focus is put on Continue to check that, after the answer, the disabled button no longer holds
  // it.
  Button(1007)->setFocus();
  ASSERT_TRUE(Button(1007)->hasFocus());
  // Escape while a question waits answers it with 0 instead of closing the dialog.
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return answer != -1; }));
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(Button(1007)->isEnabled());
  EXPECT_FALSE(Button(1007)->hasFocus());
  // "Canceled" appears once the worker has ended by throwing; the Cancel button then reads
  // "&Close".
  ASSERT_TRUE(WaitUntil([&] { return Status() == "Canceled"; }));
  EXPECT_TRUE(threw);
  EXPECT_EQ(Button(2)->text(), "&Close");
  EXPECT_TRUE(Button(2)->isEnabled());
  RunEventLoopFor(100ms);
  // Unlike a worker that finishes normally, a cancelled one leaves the dialog open until the user
  // closes it.
  EXPECT_TRUE(dialog->isVisible()) << "after a cancel the user closes the dialog";
  QTest::mouseClick(Button(2), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ProgressDialogTest, CancelWithoutAQuestionDisablesItselfUntilTheWorkerEnds) {
  std::latch release(1);
  // No question is asked, so the worker learns of the click only by polling IsCanceled; the latch
  // then holds it past the cancel.
  std::atomic<bool> stopped = false;
  Start([&](ProgressReporter& reporter) {
    while (!reporter.IsCanceled()) std::this_thread::sleep_for(1ms);
    release.wait();
    stopped = true;
  });
  dialog->show();
  QTest::mouseClick(Button(2), Qt::LeftButton);
  // The status changes on the click itself, before the worker has seen the cancel.
  EXPECT_EQ(Status(), "Canceling...");
  // Cancel stays disabled while the worker still runs, so no second cancel can be sent.
  EXPECT_FALSE(Button(2)->isEnabled());
  RunEventLoopFor(100ms);
  EXPECT_EQ(Status(), "Canceling...");
  release.count_down();
  // The button comes back, as Close, only once the worker has ended.
  ASSERT_TRUE(WaitUntil([&] { return Button(2)->isEnabled(); }));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Status(), "Canceled");
  // With the worker gone, Escape closes the dialog at once.
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ProgressDialogTest, AWorkerThatStartsAfterTheCancelIsStoppedAtOnce) {
  // Holds the worker before it makes its reporter, so the Cancel click certainly comes first.
  std::latch reporter_wanted(1);
  std::atomic<int> canceled_at_start = -1, answer = -1;
  // The worker makes its own reporter only after the user has cancelled.
  class LateThread : public CProgressThread {
   public:
    LateThread(std::latch& wanted, std::atomic<int>& canceled, std::atomic<int>& answer)
        : wanted_(wanted), canceled_(canceled), answer_(answer) {}
    int Run() override {
      wanted_.wait();
      ProgressReporter reporter(Window(), ProgressReporter::Mode::kReplace);
      // A reporter made after the cancel already reports it, stored here as 1.
      canceled_ = reporter.IsCanceled();
      // Asked while cancelled, Ask returns 0 without waiting for the user.
      answer_ = reporter.Ask(kRemovedText, {QStringLiteral("/late.pdf")});
      return 0;
    }
    std::latch& wanted_;
    std::atomic<int>& canceled_;
    std::atomic<int>& answer_;
  };
  StartWith(new LateThread(reporter_wanted, canceled_at_start, answer));
  dialog->show();
  QTest::mouseClick(Button(2), Qt::LeftButton);
  reporter_wanted.count_down();
  ASSERT_TRUE(WaitUntil([&] { return answer != -1; }));
  EXPECT_EQ(canceled_at_start, 1);
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(Button(1007)->isEnabled()) << "a question while cancelling is not shown";
}

// A thread that cannot be made (here: a stack smaller than any thread may have) ends the dialog as
// a finished worker would, and the object still goes away.
TEST_F(ProgressDialogTest, AWorkerWhoseThreadCannotStartEndsTheDialog) {
  std::atomic<bool> ran = false;
  Start([&](ProgressReporter&) { ran = true; });
  // Must be set before DoModal starts the thread, so that this start fails.
  thread->setStackSize(1);
  // Guards against a hang: if the dialog never sees the failed start, this ends it after 10 s and
  // fails the test.
  QTimer::singleShot(10s, dialog.get(), [&] {
    ADD_FAILURE() << "the dialog waits for a thread that never started";
    dialog->done(0);
  });
  dialog->DoModal();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(dialog->WorkerFailedToStart());
}

// The worker's reporter may be gone before the user cancels: its callback is not called.
TEST_F(ProgressDialogTest, ACancelAfterTheReporterIsGoneIsHarmless) {
  std::latch reporter_gone(1), cancel_done(1);
  class ShortThread : public CProgressThread {
   public:
    ShortThread(std::latch& gone, std::latch& done) : gone_(gone), done_(done) {}
    int Run() override {
      { ProgressReporter reporter(Window(), ProgressReporter::Mode::kReplace); }
      // The block above has already destroyed the reporter, so the click below meets a worker with
      // none.
      gone_.count_down();
      done_.wait();
      return 0;
    }
    std::latch& gone_;
    std::latch& done_;
  };
  StartWith(new ShortThread(reporter_gone, cancel_done));
  dialog->show();
  // try_wait checks the latch without blocking the GUI thread.
  ASSERT_TRUE(WaitUntil([&] { return reporter_gone.try_wait(); }));
  QTest::mouseClick(Button(2), Qt::LeftButton);
  EXPECT_EQ(Status(), "Canceling...");
  cancel_done.count_down();
  // "Canceled" also follows a worker whose Run returned normally, not only one that threw.
  EXPECT_TRUE(WaitUntil([&] { return Status() == "Canceled"; }));
}

TEST_F(ProgressDialogTest, ACancelRacingTheWorkersEndLeavesTheDialogInOneOfItsEnds) {
  for (int round = 0; round < 24; ++round) {
    // Round n does 3n steps of at least 200 µs, and the click comes after 0 to 5 ms, so across
    // rounds the cancel lands before, during and after the work's end; each Start replaces the
    // previous round's dialog.
    Start([round](ProgressReporter& reporter) {
      for (int i = 0; i < round * 3; ++i) {
        if (reporter.IsCanceled()) throw UserCanceledException();
        reporter.Step();
        std::this_thread::sleep_for(200us);
      }
    });
    dialog->show();
    RunEventLoopFor(std::chrono::milliseconds(round % 6));
    // A dialog already closed means the worker finished first, and then no cancel is sent.
    const bool canceled = dialog->isVisible();
    if (canceled) QTest::mouseClick(Button(2), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
      // Either closed by a finished worker or open with "Canceled"; in both cases the worker must
      // be gone.
      return thread.isNull() && (!dialog->isVisible() || Status() == "Canceled");
    })) << "round "
        << round;
    // Once Cancel was clicked the dialog stays open, even if the worker ended without seeing the
    // flag, until Close is clicked.
    if (canceled) {
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(Button(2)->isEnabled());
      QTest::mouseClick(Button(2), Qt::LeftButton);
    }
    EXPECT_FALSE(dialog->isVisible());
  }
}

TEST_F(ProgressDialogTest, MessagesDriveTheBar) {
  std::latch release(1);
  // The worker stays alive, so only the messages posted below move the bar.
  Start([&](ProgressReporter&) { release.wait(); });
  dialog->show();
  struct Case {
    int message;
    std::intptr_t wparam, lparam;
    int minimum, maximum, value;
  };
  // Each row gives the bar after its message: a step takes 0 to 1, a delta of -3 takes 4 to 1,
  // done fills the bar to 5, a later position of 99 leaves it at 5, a string leaves the bar alone,
  // and a range of 10 to 20 puts the value at 10.
  const Case cases[] = {
      {WM_WORKER_SET_RANGE, 0, 5, 0, 5, 0}, {WM_WORKER_STEP, 0, 0, 0, 5, 1},
      {WM_WORKER_SET_POS, 4, 0, 0, 5, 4},   {WM_WORKER_DELTA_POS, -3, 0, 0, 5, 1},
      {WM_WORKER_DONE, 0, 0, 0, 5, 5},      {WM_WORKER_SET_POS, 99, 0, 0, 5, 5},
      {WM_WORKER_STRING, 0, 0, 0, 5, 5},    {WM_WORKER_SET_RANGE, 10, 20, 10, 20, 10},
  };
  for (const Case& c : cases) {
    // The message is queued; processEvents delivers it before the checks.
    PostAppMessage(dialog.get(), c.message, c.wparam, c.lparam);
    QCoreApplication::processEvents();
    EXPECT_EQ(Bar()->minimum(), c.minimum) << c.message;
    EXPECT_EQ(Bar()->maximum(), c.maximum) << c.message;
    EXPECT_EQ(Bar()->value(), c.value) << c.message;
  }
  release.count_down();
  EXPECT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }));
}

TEST_F(ProgressDialogTest, TheIndeterminateBarStepsEverMoreSlowly) {
  std::latch release(1);
  Start([&](ProgressReporter&) { release.wait(); });
  // Set before show, since the bar's maximum of 10 is checked right after.
  dialog->SetIndeterminate(true);
  dialog->show();
  EXPECT_EQ(Bar()->maximum(), 10);
  RunEventLoopFor(400ms);
  EXPECT_EQ(Bar()->value(), 0);
  ASSERT_TRUE(WaitUntil([&] { return Bar()->value() == 1; }, 300ms));  // at 500 ms
  // The first step comes at about 500 ms and the next 1000 ms later, near 1500 ms, so 800 ms after
  // the first it must still be 1 and within the next 400 ms become 2.
  RunEventLoopFor(800ms);
  EXPECT_EQ(Bar()->value(), 1) << "the next step comes 1000 ms later";
  ASSERT_TRUE(WaitUntil([&] { return Bar()->value() == 2; }, 400ms));
  release.count_down();
  EXPECT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }));
}

}  // namespace
}  // namespace numdesk
