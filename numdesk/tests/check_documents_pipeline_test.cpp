// The checker's requests with scripted engines that hold each page count until the test lets
// it go: as many requests in flight as engines are idle, replies read oldest first, a cancel
// that waits for the counts, and an engine that dies with a request in flight; and a cancel
// while a count whose write failed waits for an engine.
#include <signal.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "dialogs/check_documents.hpp"
#include "checker_fixture.hpp"
#include "pool/pool_exceptions.hpp"
#include "dialogs/progress_dlg.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class GatedCheckerTest : public CheckerTest {
 protected:
  fs::path EngineProgram() const override { return FAKE_ENGINE; }

  // Files of 1, 2, ... bytes, which the scripted engines count as that many pages.
  void MakeFiles(int count) {
    for (int i = 1; i <= count; ++i) {
      files.push_back(dir / ("f" + std::to_string(i) + ".pdf"));
      et::write_file(files.back(), std::string(static_cast<std::size_t>(i), 'x'));
      paths.push_back(PathOf(files.back()));
    }
    WaitForIdleEngines();
  }
  bool Asked(int i) const { return fs::exists(Marker(i, ".asked")); }
  // The engine that holds file i; 0 until it has said so. Never 0 or less once returned, since
  // kill() with such a pid signals whole process groups.
  pid_t AskedEngine(int i) const {
    const std::string text = Asked(i) ? et::read_file(Marker(i, ".asked")) : "";
    const pid_t pid = text.empty() ? 0 : std::stoi(text);
    return pid > 0 ? pid : 0;
  }
  void LetGo(int i) const { et::write_file(Marker(i, ".go"), ""); }
  void LetAllGo() const {
    for (int i = 1; i <= static_cast<int>(files.size()); ++i) LetGo(i);
  }
  std::string Marker(int i, const char* suffix) const {
    return files[static_cast<std::size_t>(i - 1)].string() + suffix;
  }
  // The user's ticks, and every engine let go once the test has gone wrong, rather than hang.
  void OnTick(std::function<void(CProgressDlg&)> tick) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
    on_tick = [this, give_up, tick = std::move(tick)](CProgressDlg& dialog) {
      if (Clock::now() > give_up) LetAllGo();
      tick(dialog);
    };
  }

  et::ScopedEnv gates{"FAKE_ENGINE_COUNT_GATES", "1"};
  std::vector<fs::path> files;
  QStringList paths;
};

TEST_F(GatedCheckerTest, FiveRequestsGoOutFirstAndTheSixthOnlyAfterTheFirstReply) {
  MakeFiles(7);
  enum { kFirstFive, kHolding, kFirstLetGo, kAllLetGo } phase = kFirstFive;
  Clock::time_point hold_until;
  bool sixth_before_first_reply = true, seventh_before_first_reply = true;
  OnTick([&](CProgressDlg&) {
    if (phase == kFirstFive && Asked(5)) {
      phase = kHolding;
      hold_until = Clock::now() + std::chrono::milliseconds(300);
    } else if (phase == kHolding && Clock::now() > hold_until) {
      sixth_before_first_reply = Asked(6);
      seventh_before_first_reply = Asked(7);
      LetGo(1);
      phase = kFirstLetGo;
    } else if (phase == kFirstLetGo && Asked(6)) {
      LetAllGo();
      phase = kAllLetGo;
    }
  });
  const Outcome outcome = Check(paths, false);
  EXPECT_EQ(phase, kAllLetGo);
  EXPECT_FALSE(sixth_before_first_reply);
  EXPECT_FALSE(seventh_before_first_reply);
  CheckedDocuments expected;
  for (int i = 1; i <= 7; ++i) expected.emplace_back(paths[i - 1], static_cast<std::uint32_t>(i));
  EXPECT_TRUE(outcome.added);
  EXPECT_EQ(outcome.documents, expected);
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(GatedCheckerTest, CancelWhileCountingWaitsForEveryCountAndAddsNothing) {
  MakeFiles(3);
  std::vector<pid_t> holders;
  OnTick([&](CProgressDlg& dialog) {
    if (!holders.empty() || AskedEngine(1) == 0 || AskedEngine(2) == 0 || AskedEngine(3) == 0)
      return;
    for (int i = 1; i <= 3; ++i) holders.push_back(AskedEngine(i));
    QTest::mouseClick(FindControlAs<QPushButton>(&dialog, CProgressDlg::kCancelId), Qt::LeftButton);
    EXPECT_EQ(FindControlAs<QPlainTextEdit>(&dialog, CProgressDlg::kStatusId)->toPlainText(),
              "Canceling...");
    LetAllGo();
  });
  const Outcome outcome = Check(paths, true);
  EXPECT_FALSE(outcome.added);
  EXPECT_TRUE(outcome.documents.empty());
  EXPECT_TRUE(questions.isEmpty());
  // Every reply was read, so every engine went back to the pool instead of being replaced.
  ASSERT_EQ(holders.size(), 3u);
  for (const pid_t engine : holders) EXPECT_EQ(::kill(engine, 0), 0) << engine;
}

TEST_F(GatedCheckerTest, AnEngineThatDiesMidCountIsAskedAboutAndTheOthersKeepTheirCounts) {
  MakeFiles(3);
  bool killed = false;
  OnTick([&](CProgressDlg&) {
    if (killed || AskedEngine(3) == 0) return;
    const pid_t engine = AskedEngine(2);
    if (engine == 0) return;
    engines.insert(engine);
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    killed = true;
    LetAllGo();
  });
  const Outcome outcome = Check(paths, false);
  EXPECT_TRUE(killed);
  EXPECT_TRUE(outcome.added);
  EXPECT_EQ(outcome.documents, (CheckedDocuments{{paths[0], 1u}, {paths[2], 3u}}));
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(paths[1] + "\nError: ")) << questions[0].toStdString();

  // The pool has replaced the engine: the file counts now.
  on_tick = nullptr;
  const Outcome again = Check({paths[1]}, false);
  EXPECT_EQ(again.documents, (CheckedDocuments{{paths[1], 2u}}));
}

}  // namespace
}  // namespace numdesk::testing

namespace numdesk::testing {
namespace {

// Engines that end before they connect: the pool gives up on every one of them.
class LostPoolCheckerTest : public CheckerTest {
 protected:
  fs::path EngineProgram() const override { return FAKE_ENGINE; }
  et::ScopedEnv start{"FAKE_ENGINE_START", "exit"};
};

// No engine is any file's fault: the check fails once for all, asking nothing per file.
TEST_F(LostPoolCheckerTest, WithNoEngineToComeTheCheckFailsOnceAndALaterCheckTriesAgain) {
  QStringList paths;
  for (const char* name : {"a.pdf", "bb.pdf", "ccc.pdf"}) {
    // Counted as their sizes, once the scripted engines serve; never held.
    et::write_file(dir / name, name);
    et::write_file(dir / (std::string(name) + ".go"), "");
    paths.push_back(PathOf(dir / name));
  }
  CheckedDocuments documents;
  std::string failure;
  AsUser([&] {
    try {
      CheckDocuments(list, paths, nullptr, false, *pool, documents);
    } catch (const NoEngineException& error) {
      failure = error.what();
    }
  });
  EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
  EXPECT_TRUE(documents.empty());
  // Where the engine was looked for, why it failed, and what to do.
  EXPECT_EQ(failure,
            "The engines cannot start, so no pages can be counted.\r\nNumerel cannot start its "
            "engine " FAKE_ENGINE
            ", the numerengine it was installed with.\r\n\r\nThe engine " FAKE_ENGINE
            " ended before it connected (exit code 3).\r\n\r\nInstall numerengine beside Numerel "
            "(installing Numerel again puts it there), or set NUMERENGINE_EXE to the path of "
            "numerengine. Until then no pages can be counted, stamped or undone.");

  const et::ScopedEnv serve{"FAKE_ENGINE_START", "serve"};
  const et::ScopedEnv counts{"FAKE_ENGINE_COUNT_GATES", "1"};
  const Outcome again = Check(paths, false);
  EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
  EXPECT_EQ(again.documents, (CheckedDocuments{{paths[0], 5u}, {paths[1], 6u}, {paths[2], 7u}}));
}

// Engines that never connect: the dialog says that they are being started, then why none came.
// The check itself starts them, so that their deadline runs from its start.
class HangingPoolCheckerTest : public CheckerTest {
 protected:
  void SetUp() override {
    pool = std::make_unique<EnginePool>(FAKE_ENGINE, 2, std::chrono::milliseconds(5000));
  }
  et::ScopedEnv start{"FAKE_ENGINE_START", "hang"};
};

TEST_F(HangingPoolCheckerTest, TheDialogSaysTheEnginesAreStartingThenWhyTheyFailed) {
  QStringList statuses;
  on_tick = [&](CProgressDlg& dialog) {
    const QString status =
        FindControlAs<QPlainTextEdit>(&dialog, CProgressDlg::kStatusId)->toPlainText();
    if (statuses.isEmpty() || statuses.back() != status) statuses.push_back(status);
  };
  const QString file = PathOf(dir / "a.pdf");
  CheckedDocuments documents;
  std::string failure;
  AsUser([&] {
    try {
      CheckDocuments(list, {file}, nullptr, false, *pool, documents);
    } catch (const NoEngineException& error) {
      failure = error.what();
    }
  });
  EXPECT_TRUE(documents.empty());
  EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
  EXPECT_TRUE(
      failure.starts_with("The engines cannot start, so no pages can be counted.\r\n"
                          "Numerel cannot start its engine " FAKE_ENGINE))
      << failure;
  EXPECT_NE(failure.find("The engine " FAKE_ENGINE " did not connect within 5 seconds."),
            std::string::npos)
      << failure;
  EXPECT_NE(failure.find("set NUMERENGINE_EXE to the path of numerengine"), std::string::npos)
      << failure;
  EXPECT_TRUE(statuses.contains("Starting the engines...")) << statuses.join('|').toStdString();
}

}  // namespace
}  // namespace numdesk::testing

namespace numdesk::testing {
namespace {

// The only engine's pipe is gone while the engine runs on, so the count's write fails, and its
// replacement never connects: the count waits for an engine, yet Cancel ends the check within
// the silence bound rather than at the replacement's deadline.
class HungUpEngineCheckerTest : public CheckerTest {
 protected:
  static constexpr auto kReplacementDeadline = std::chrono::seconds(12);

  void SetUp() override {
    StartPool(FAKE_ENGINE, 1, kReplacementDeadline);
    pool->setSilenceBound(std::chrono::milliseconds(1000));
    const std::uint64_t id = AcquireWithin();
    numerel::RequestWrapper hang_up;
    hang_up.set_id("hang-up:" + marker.string());
    pool->send(hang_up, id);
    numerel::ResponseWrapper reply;
    pool->receive(reply, id);
    ASSERT_TRUE(numdesk_test::WaitUntil([&] { return fs::exists(marker); }));
    pool->release(id);
    hang.emplace("FAKE_ENGINE_START", "hang");
  }
  void TearDown() override {
    et::write_file(marker.string() + ".go", "");
    CheckerTest::TearDown();
  }

  fs::path marker = dir / "hung-up";
  std::optional<et::ScopedEnv> hang;
};

TEST_F(HungUpEngineCheckerTest, CancelEndsWithinTheBoundWhileACountWaitsForAnEngine) {
  const fs::path file = dir / "a.pdf";
  et::write_file(file, et::simple_pdf(1));
  Clock::time_point canceled;
  on_tick = [&](CProgressDlg& dialog) {
    if (canceled != Clock::time_point{} ||
        !FindControlAs<QPlainTextEdit>(&dialog, CProgressDlg::kStatusId)
             ->toPlainText()
             .startsWith("Checking"))
      return;
    canceled = Clock::now();
    QTest::mouseClick(FindControlAs<QPushButton>(&dialog, CProgressDlg::kCancelId), Qt::LeftButton);
  };
  const Outcome outcome = Check({PathOf(file)}, false);
  const auto stopping = Clock::now() - canceled;
  ASSERT_NE(canceled, Clock::time_point{}) << "no dialog to cancel";
  EXPECT_LT(stopping, std::chrono::seconds(5)) << "the cancel waited for the replacement";
  EXPECT_FALSE(outcome.added);
  EXPECT_TRUE(outcome.documents.empty());
}

}  // namespace
}  // namespace numdesk::testing
