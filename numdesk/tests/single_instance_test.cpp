// One instance per user: the socket that a later start wakes, a socket left by a crash, and
// the hand-over between two real processes of the program.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QAbstractButton>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "dialogs/progress_dlg.hpp"
#include "failing_writes.hpp"
#include "numerel_test/other_user.hpp"
#include "numerel_test/scoped_env.hpp"
#include "numerel_test/temp_dir.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/run_page.hpp"
#include "settings/local_path.hpp"
#include "platform/child_process.hpp"
#include "platform/pipe_name.hpp"
#include "platform/unique_fd.hpp"
#include "pool/engine_pool.hpp"
#include "messages/app_messages.hpp"
#include "shell/numdesk_app.hpp"
#include "shell/single_instance.hpp"
#include "engine_client.hpp"
#include "engine_fixtures.hpp"
#include "messages/window_messages.hpp"
#include "pages/rename_page.hpp"
#include "pool/engine_pool.hpp"
#include "settings/file_bytes.hpp"
#include "settings/settings_file_path.hpp"
#include "shell/handed_over_tasks.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

namespace et = numerengine::testing;
using testing::ForgetShellValues;
using testing::WaitFor;

std::filesystem::path SocketPath() { return *platform::private_runtime_folder() / "Numerel.KVL"; }

// A socket file that nobody listens on, as a crashed instance leaves it.
void LeaveStaleSocket(const std::filesystem::path& path) {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
}

TEST(SingleInstance, TheFirstListensALaterOneSignalsAStaleSocketIsReplaced) {
  int first_calls = 0;
  const auto count_first = [&] { ++first_calls; };
  LeaveStaleSocket(SocketPath());
  const auto no_task = [] { return HandOverSignal::kNoTask; };
  SingleInstance first = SingleInstance::Claim(QStringLiteral("Numerel.KVL"), no_task, count_first);
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::kFirst) << first.error().toStdString();
  auto listener = first.TakeListener();
  ASSERT_NE(listener, nullptr);

  SingleInstance second =
      SingleInstance::Claim(QStringLiteral("Numerel.KVL"), no_task, count_first);
  EXPECT_EQ(second.outcome(), SingleInstance::Outcome::kSignalled);
  EXPECT_EQ(first_calls, 1);
  auto client = listener->accept();
  ASSERT_TRUE(client.has_value());
  std::array<std::uint8_t, 1> byte{};
  EXPECT_TRUE(client->read_exact(byte).has_value());
  EXPECT_EQ(byte[0], 'n');

  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

// The first instance in this process, later ones as real processes of the program.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    app_ = std::make_unique<CNumdeskApp>([this]() -> EnginePool& {
      ++engine_starts_;
      return no_engines_;
    });
    ASSERT_TRUE(app_->InitInstance({QStringLiteral("Numerel")}));
    frame().installEventFilter(&state_changes_);
    view().installEventFilter(&task_messages_);
    ASSERT_TRUE(WaitFor([&] { return engine_starts_ == 1; }));
  }
  void TearDown() override {
    app_.reset();
    EXPECT_FALSE(std::filesystem::exists(SocketPath())) << "no socket is left behind";
  }

  // Starts the program in `folder_` and waits for it to end.
  int StartSecond(const QStringList& arguments) {
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    second.start(QStringLiteral(NUMEREL_DESKTOP_EXE), arguments);
    if (!second.waitForStarted()) return -1;
    while (second.state() != QProcess::NotRunning) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      second.waitForFinished(10);
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  CMainFrame& frame() const { return *app_->main_frame(); }
  CChildView& view() const { return frame().view(); }
  QString InFolder(const char* name) const {
    return QString::fromStdString((folder_.path() / name).string());
  }

  class StateChanges : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::WindowStateChange) ++count;
      return QObject::eventFilter(watched, event);
    }
    int count = 0;
  };

  // The command-line task messages that reached the view.
  class TaskMessages : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == WM_RUN_COMMAND_LINE_TASK) ++count;
      return QObject::eventFilter(watched, event);
    }
    int count = 0;
  };

  // Makes `name` in the folder, a PDF of `pages` pages; its path.
  QString Document(const char* name, int pages) const {
    et::qpdf_rewrite(et::simple_pdf(pages), {}, folder_.path() / name);
    return InFolder(name);
  }

  numerel_test::TempDir folder_;
  // A pool that starts no engine: the hand-over needs none.
  EnginePool no_engines_{"numerengine", 0};
  std::unique_ptr<CNumdeskApp> app_;
  StateChanges state_changes_;
  TaskMessages task_messages_;
  int engine_starts_ = 0;
};

TEST_F(HandOver, UndoRunsAtOnceWithoutRaisingTheWindow) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 0);
  EXPECT_EQ(StartSecond({"/undo", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return view().list_page().GetCount() == 1; }));
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf")) << "made absolute";
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kRunTab; }));
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&view().run_page(), 1019)->isChecked());
  EXPECT_EQ(PeekHandedOverTask(GetRegistry()), std::nullopt) << "taken once";
  // No engine can be found here: the run ends at once and says why.
  ASSERT_TRUE(WaitFor([&] { return !view().run_page().log_text().isEmpty(); }));
  ASSERT_TRUE(WaitFor([&] { return FindControl(&view().run_page(), 1024)->isEnabled(); }));
  ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
  EXPECT_EQ(state_changes_.count, 0);
}

TEST_F(HandOver, StampPreparesTheBatesPageAndRaisesTheWindow) {
  EXPECT_EQ(StartSecond({"/pagecount", "12", "-STAMP", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf"));
  EXPECT_EQ(view().list_page().GetPagesText(0), "12") << "as given, not counted";
  const QWidget& bates = view().bates_page();
  EXPECT_TRUE(FindControl(&bates, 1079)->isVisible());
  EXPECT_TRUE(FindControl(&bates, 1080)->isEnabled());
  EXPECT_FALSE(FindControl(&bates, 1077)->isVisible());
  EXPECT_FALSE(FindControl(&bates, 1003)->isEnabled());
  for (const int hidden : {1020, 1064})  // label sheets, and their paper
    EXPECT_FALSE(FindControl(&view().run_page(), hidden)->isVisibleTo(&view().run_page()))
        << hidden;
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&view().run_page(), 1018)->isChecked());
  EXPECT_EQ(view().bates_page().GetNumberText(), "Halvik vs. Halvik\r\n000001")
      << "the user's starting number stays";
  EXPECT_EQ(FindControlAs<QPlainTextEdit>(&bates, 1010)->placeholderText(),
            "The last number in this box\nwill be the starting Bates number.");
  EXPECT_TRUE(WaitFor([&] { return state_changes_.count >= 2; })) << "minimised, then restored";
  EXPECT_FALSE(frame().isMinimized());
}

TEST_F(HandOver, WithoutAFileTheWindowComesForwardAndNothingElse) {
  EXPECT_EQ(StartSecond({}), 0);
  EXPECT_TRUE(WaitFor([&] { return state_changes_.count >= 2; }));
  EXPECT_FALSE(frame().isMinimized());
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
  EXPECT_EQ(view().list_page().GetCount(), 0);
}

TEST_F(HandOver, AStampOrUndoAsksBeforeAnUnsavedListGoes) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 0);
  SendAppMessage(&view(), 32786, CChildView::kDocumentsTab);
  view().list_page().InsertDocument(InFolder("mine.pdf"), 4);
  for (const char* task : {"/stamp", "/undo"}) {
    SCOPED_TRACE(task);
    testing::MessageBoxAnswer answer(QMessageBox::Cancel);
    EXPECT_EQ(StartSecond({task, "/pagecount", "2", "report.pdf"}), 0);
    ASSERT_TRUE(WaitFor([&] { return answer.shown() == 1; }));
    EXPECT_EQ(answer.text(), "This document list has changed.\r\n\r\nSave it?");
    ASSERT_EQ(view().list_page().GetCount(), 1);
    EXPECT_EQ(view().list_page().GetPath(0), InFolder("mine.pdf"));
  }
  testing::MessageBoxAnswer answer(QMessageBox::No);
  EXPECT_EQ(StartSecond({"/stamp", "/pagecount", "2", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf"));
}

// A third start while the first waits at the save question of the second's task: neither
// task takes the other's file, todo or page count; the newer one waits its turn.
TEST_F(HandOver, AStartDuringATasksQuestionIsQueuedBehindIt) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 0);
  SendAppMessage(&view(), 32786, CChildView::kDocumentsTab);
  view().list_page().InsertDocument(InFolder("mine.pdf"), 4);
  int third_exit = -1;
  testing::ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
    if (third_exit == -1) third_exit = StartSecond({"/undo", "/pagecount", "3", "other.pdf"});
    box.button(QMessageBox::No)->click();
  });
  EXPECT_EQ(StartSecond({"/pagecount", "12", "/stamp", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return third_exit != -1 && answer.shown() >= 1; }));
  EXPECT_EQ(third_exit, 0);
  // The stamp first, with its own count; then the undo asks in its turn and runs.
  ASSERT_TRUE(WaitFor([&] { return answer.shown() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kRunTab; }));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("other.pdf"));
  EXPECT_EQ(view().list_page().GetPagesText(0), "3");
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&view().run_page(), 1019)->isChecked());
  EXPECT_EQ(PeekHandedOverTask(GetRegistry()), std::nullopt);
}

// "/stamp a.pdf" without a page count: the engines count the document. The task's choices
// (stamp all pages, keep the names) hold for the task; the settings keep the user's own.
TEST_F(HandOver, AStampWithoutAPageCountIsCountedAndItsChoicesAreNotSaved) {
  const std::filesystem::path document = folder_.path() / "report.pdf";
  et::qpdf_rewrite(et::simple_pdf(3), {}, document);
  EnginePool pool(et::engine_binary(), 1);
  view().list_page().SetEnginePool(pool);
  SendAppMessage(&view(), 32786, CChildView::kRunTab);
  view().run_page().SelectAction(CRunPage::kIdUndo);
  view().rename_page().SelectDocumentChoice(1);
  ASSERT_EQ(view().rename_page().DocumentChoice(), 1);
  const nlohmann::json run_before = view().run_page().SaveJson();
  const nlohmann::json rename_before = view().rename_page().SaveJson();

  EXPECT_EQ(StartSecond({"/stamp", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }, 30000));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPagesText(0), QString::number(*et::qpdf_page_count(document)));
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&view().run_page(), 1018)->isChecked());
  EXPECT_EQ(view().rename_page().DocumentChoice(), 0);

  SendAppMessage(&view(), WM_VIEW_SAVE_STATE);
  const auto saved = nlohmann::json::parse(ReadFileBytes(GetSettingsFilePath()));
  EXPECT_EQ(saved.at("Run"), run_before);
  EXPECT_EQ(saved.at("Rename"), rename_before);
  QFile::remove(GetSettingsFilePath());
}

// A path is bytes: one that is no UTF-8 reaches the list as those bytes, relative or not.
TEST_F(HandOver, APathThatIsNoUtf8ArrivesByteForByte) {
  const std::string name = "caf\xe9.pdf";
  for (const std::string& given : {(folder_.path() / name).string(), name}) {
    SCOPED_TRACE(given);
    // The program in `folder_`, through a shell, with the argument's bytes as they are.
    auto second =
        platform::ChildProcess::spawn({"/bin/sh",
                                       {"-c", "cd \"$0\" && exec \"$1\" /pagecount 2 /stamp \"$2\"",
                                        folder_.path().string(), NUMEREL_DESKTOP_EXE, given}},
                                      platform::ChildOutput::DiscardAll);
    ASSERT_TRUE(second.has_value());
    std::optional<platform::ExitStatus> ended;
    ASSERT_TRUE(WaitFor(
        [&] {
          if (auto status = second->try_wait(); status && *status) ended = **status;
          return ended.has_value();
        },
        30000));
    EXPECT_TRUE(ended->success()) << ended->text();
    ASSERT_TRUE(WaitFor([&] { return view().list_page().GetCount() == 1; }));
    EXPECT_EQ(LocalPath(view().list_page().GetPath(0)), folder_.path() / name);
    view().list_page().Clear();
  }
}

// A stamp handed over while pasted documents are counted (held here at the question that a
// damaged one raises, with real engines under the real progress dialog): the task waits for
// the count, asks about the list the paste made, and then lists its own file alone.
TEST_F(HandOver, AStampHandedOverDuringACountActsOnItsFileAlone) {
  EnginePool pool(et::engine_binary(), 2);
  view().list_page().SetEnginePool(pool);
  SendAppMessage(&view(), 32786, CChildView::kDocumentsTab);
  const QStringList pasted{Document("a.pdf", 2), Document("b.pdf", 3), InFolder("damaged.pdf")};
  et::write_file(folder_.path() / "damaged.pdf", "no PDF at all");
  int second_exit = -1;
  testing::ModalAnswer<CProgressDlg> count([&](CProgressDlg& dialog) {
    auto* go_on = FindControlAs<QPushButton>(&dialog, CProgressDlg::kContinueId);
    if (!WaitFor([&] { return go_on->isEnabled(); }, 60000)) return;  // the question is up
    second_exit = StartSecond({"/stamp", "/pagecount", "5", "report.pdf"});
    WaitFor([&] { return task_messages_.count >= 1; }, 30000);
    QTest::mouseClick(go_on, Qt::LeftButton);
  });
  testing::MessageBoxAnswer answer(QMessageBox::No);
  EXPECT_EQ(view().list_page().AddDocuments(pasted, 0, &view(), false, true), 2);
  ASSERT_EQ(count.shown(), 1);
  EXPECT_EQ(second_exit, 0);
  EXPECT_GE(task_messages_.count, 1);

  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }, 30000));
  EXPECT_EQ(answer.shown(), 1) << "asked once, about the pasted list";
  EXPECT_EQ(answer.text(), "This document list has changed.\r\n\r\nSave it?");
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf"));
  EXPECT_EQ(view().list_page().GetPagesText(0), "5");
  EXPECT_TRUE(FindControl(&view().bates_page(), 1079)->isVisible());
  EXPECT_EQ(PeekHandedOverTask(GetRegistry()), std::nullopt);
}

// New asks about a changed list; a stamp handed over meanwhile waits for the answer, so New
// does not clear the task's file away.
TEST_F(HandOver, AStampHandedOverDuringNewsQuestionFollowsIt) {
  SendAppMessage(&view(), 32786, CChildView::kDocumentsTab);
  view().list_page().InsertDocument(InFolder("mine.pdf"), 4);
  int second_exit = -1;
  testing::ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
    if (second_exit == -1) {
      second_exit = StartSecond({"/stamp", "/pagecount", "5", "report.pdf"});
      WaitFor([&] { return task_messages_.count >= 1; }, 30000);
    }
    box.button(QMessageBox::No)->click();
  });
  frame().Action(kIdListNew)->trigger();
  EXPECT_EQ(second_exit, 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }, 30000));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf"));
  EXPECT_EQ(answer.shown(), 1) << "the task found a new, empty list";
}

// A settings file that cannot be written: a task handed over is not carried out, since it
// could not be taken off the queue, and the user is told once, not at every hand-over.
TEST_F(HandOver, ATaskThatCannotBeTakenOffTheQueueIsNotCarriedOutAndToldOnce) {
  CVORegistry& registry = GetRegistry();
  ASSERT_TRUE(QueueHandedOverTask(registry, {InFolder("a.pdf"), 1, 5}));
  ASSERT_TRUE(QueueHandedOverTask(registry, {InFolder("b.pdf"), 1, 5}));
  const std::filesystem::path settings = registry.FileName().toStdString();
  std::filesystem::permissions(settings, std::filesystem::perms::owner_read);
  {
    const numdesk_test::ScopedFileModesApply modes;
    for (int hand_over = 0; hand_over < 2; ++hand_over) {
      const int before = task_messages_.count;
      PostAppMessage(&frame(), WM_RUN_COMMAND_LINE_TASK);
      ASSERT_TRUE(WaitFor([&] { return task_messages_.count > before; }));
    }
  }
  std::filesystem::permissions(
      settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(view().list_page().GetCount(), 0);
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
  EXPECT_FALSE(FindControl(&view().bates_page(), 1079)->isVisibleTo(&view().bates_page()));
  const QList<QMessageBox*> notices = frame().findChildren<QMessageBox*>();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0]->text().startsWith("Numerel does not carry out the task handed over for " +
                                            InFolder("a.pdf")))
      << notices[0]->text().toStdString();
}

TEST_F(HandOver, AnUnknownTaskIsOnlyTakenOutOfTheQueue) {
  CVORegistry& registry = GetRegistry();
  QueueHandedOverTask(registry, {InFolder("report.pdf"), 7, 1});
  PostAppMessage(&frame(), 32785);
  ASSERT_TRUE(WaitFor([&] { return !PeekHandedOverTask(registry); }));
  ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
  EXPECT_EQ(view().list_page().GetCount(), 0);
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
}

// Whether process `pid` waits for a lock on the file of `fd` (the kernel lists a waiter after
// "->" in /proc/locks, with its pid and the file's device and inode).
bool WaitsForLockOn(qint64 pid, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() > 6 && fields[1] == "->" && fields[5].toLongLong() == pid &&
        fields[6].endsWith(":" + QByteArray::number(static_cast<qulonglong>(info.st_ino))))
      return true;
  }
  return false;
}

// A start with a file writes its task only once it holds the lock under which a starting
// first instance clears an old task; so a first instance that starts at the same moment
// (here: this test, acting as one while it holds the lock) cannot clear the new task.
TEST(StartUp, AHandOverIsWrittenUnderTheLockThatAFirstInstanceClearsUnder) {
  ForgetShellValues();
  const std::filesystem::path socket = SocketPath();
  platform::UniqueFd folder(
      ::open(socket.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());
  ASSERT_EQ(::flock(folder.get(), LOCK_EX), 0);

  numerel_test::TempDir work;
  QProcess second;
  second.setWorkingDirectory(QString::fromStdString(work.path().string()));
  second.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {"/undo", "report.pdf"});
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return WaitsForLockOn(second.processId(), folder.get()); }, 30000));

  // What a first instance without a file does under the lock: clear, then listen.
  CVORegistry& registry = GetRegistry();
  ForgetHandedOverTasks(registry);
  auto listener = platform::LocalListener::listen(socket);
  ASSERT_TRUE(listener.has_value());
  ASSERT_EQ(::flock(folder.get(), LOCK_UN), 0);

  pollfd waiting{listener->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 30000), 1) << "the second start wakes the first";
  auto woken = listener->accept();
  ASSERT_TRUE(woken.has_value());
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(PeekHandedOverTask(registry),
            (HandedOverTask{QString::fromStdString((work.path() / "report.pdf").string()), 2,
                            std::nullopt}));
}

// Another user who made the socket folder first is named on screen, with the folder, and the
// desktop runs on without single-instance handling.
TEST(StartUp, ASocketFolderOfAnotherUserIsNamedAndTheDesktopRunsOn) {
  const auto other = numerel_test::other_user();
  if (!other) GTEST_SKIP() << "needs root to act as a second user";
  ForgetShellValues();
  numerel_test::TempDir runtime;
  const numerel_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  const std::filesystem::path taken = runtime.path() / "numerel";
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(::chown(taken.c_str(), other->uid, other->gid), 0);

  CNumdeskApp app(nullptr);
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
  QMessageBox* box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    box = app.main_frame()->findChild<QMessageBox*>();
    return box != nullptr && box->isVisible();
  }));
  EXPECT_TRUE(box->text().contains(QString::fromStdString(taken.string()) +
                                   QStringLiteral(" belongs to user %1").arg(other->uid)))
      << box->text().toStdString();
  EXPECT_TRUE(app.main_frame()->isVisible());
  box->button(QMessageBox::Ok)->click();
}

TEST(StartUp, AFirstInstanceWithoutAFileForgetsAnEarlierRunsTask) {
  ForgetShellValues();
  CVORegistry& registry = GetRegistry();
  QueueHandedOverTask(registry, {QStringLiteral("/old/report.pdf"), 2, std::nullopt});
  CNumdeskApp app(nullptr);
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
  EXPECT_EQ(PeekHandedOverTask(registry), std::nullopt);
  SendAppMessage(&app.main_frame()->view(), 32786, CChildView::kDocumentsTab);
  EXPECT_EQ(app.main_frame()->view().list_page().GetCount(), 0);
}

TEST(StartUp, AFailedEngineStartIsShownAndTheWindowStays) {
  ForgetShellValues();
  CNumdeskApp app(
      []() -> EnginePool& { throw std::runtime_error("numerengine could not be found"); });
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
  // Said over the window, which goes on working meanwhile.
  QMessageBox* box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    box = app.main_frame()->findChild<QMessageBox*>();
    return box != nullptr && box->isVisible();
  }));
  EXPECT_EQ(box->text(), "numerengine could not be found");
  EXPECT_TRUE(app.main_frame()->isVisible());
  EXPECT_TRUE(app.engines_started()) << "tried once, not again at every idle moment";
}

}  // namespace
}  // namespace numdesk
