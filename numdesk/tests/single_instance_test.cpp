// One instance per user: the socket that a later start wakes, a socket left by a crash, and
// the hand-over between two real processes of the program.
#include <sys/socket.h>
#include <sys/un.h>

#include <QAbstractButton>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "numerel_test/temp_dir.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/run_page.hpp"
#include "platform/pipe_name.hpp"
#include "platform/unique_fd.hpp"
#include "shell/app_messages.hpp"
#include "shell/numdesk_app.hpp"
#include "shell/single_instance.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::WaitFor;

std::filesystem::path SocketPath() {
  return *platform::private_runtime_folder() / "Numerel.KVL";
}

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
  SingleInstance first = SingleInstance::Claim(QStringLiteral("Numerel.KVL"), count_first);
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::kFirst) << first.error().toStdString();
  auto listener = first.TakeListener();
  ASSERT_NE(listener, nullptr);

  SingleInstance second = SingleInstance::Claim(QStringLiteral("Numerel.KVL"), count_first);
  EXPECT_EQ(second.outcome(), SingleInstance::Outcome::kSignalled);
  EXPECT_EQ(first_calls, 1);
  auto client = listener->accept();
  ASSERT_TRUE(client.has_value());
  std::array<std::uint8_t, 1> byte{};
  EXPECT_TRUE(client->read_exact(byte).has_value());

  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

// The first instance in this process, later ones as real processes of the program.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    app_ = std::make_unique<CNumdeskApp>([this] { ++engine_starts_; });
    ASSERT_TRUE(app_->InitInstance({QStringLiteral("Numerel")}));
    frame().installEventFilter(&state_changes_);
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

  numerel_test::TempDir folder_;
  std::unique_ptr<CNumdeskApp> app_;
  StateChanges state_changes_;
  int engine_starts_ = 0;
};

TEST_F(HandOver, UndoRunsAtOnceWithoutRaisingTheWindow) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 0);
  EXPECT_EQ(StartSecond({"/undo", "report.pdf"}), 0);
  ASSERT_TRUE(WaitFor([&] { return view().list_page().GetCount() == 1; }));
  EXPECT_EQ(view().list_page().GetPath(0), InFolder("report.pdf")) << "made absolute";
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kRunTab; }));
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&view().run_page(), 1019)->isChecked());
  EXPECT_EQ(GetRegistry().GetString(QStringLiteral("nextfile")), QString()) << "taken once";
  // No engine can be found here: the run ends at once and says why.
  ASSERT_TRUE(WaitFor([&] { return !view().run_page().log_text().isEmpty(); }));
  ASSERT_TRUE(WaitFor([&] { return FindControl(&view().run_page(), 1024)->isEnabled(); }));
  QTest::qWait(100);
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
  EXPECT_FALSE(FindControl(&view().run_page(), 1020)->isVisibleTo(&view().run_page()));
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

TEST_F(HandOver, AnUnknownTaskOnlyEmptiesTheHandedOverFile) {
  CVORegistry& registry = GetRegistry();
  registry.SetString(QStringLiteral("nextfile"), InFolder("report.pdf"));
  registry.SetDWORD(QStringLiteral("todo"), 7);
  PostAppMessage(&frame(), 32785);
  ASSERT_TRUE(WaitFor([&] { return registry.GetString(QStringLiteral("nextfile")).isEmpty(); }));
  QTest::qWait(50);
  EXPECT_EQ(view().list_page().GetCount(), 0);
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
}

TEST(StartUp, AFirstInstanceWithoutAFileForgetsAnEarlierRunsTask) {
  ForgetShellValues();
  CVORegistry& registry = GetRegistry();
  registry.SetString(QStringLiteral("nextfile"), QStringLiteral("/old/report.pdf"));
  registry.SetDWORD(QStringLiteral("todo"), 2);
  CNumdeskApp app(nullptr);
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
  EXPECT_EQ(registry.GetString(QStringLiteral("nextfile")), QString());
  SendAppMessage(&app.main_frame()->view(), 32786, CChildView::kDocumentsTab);
  EXPECT_EQ(app.main_frame()->view().list_page().GetCount(), 0);
}

TEST(StartUp, AFailedEngineStartIsShownAndTheWindowStays) {
  ForgetShellValues();
  CNumdeskApp app([] { throw std::runtime_error("numerengine could not be started"); });
  testing::MessageBoxAnswer answer(QMessageBox::Ok);
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
  ASSERT_TRUE(WaitFor([&] { return answer.shown() == 1; }));
  EXPECT_EQ(answer.text(), "numerengine could not be started");
  EXPECT_TRUE(app.main_frame()->isVisible());
  EXPECT_TRUE(app.engines_started()) << "tried once, not again at every idle moment";
}

}  // namespace
}  // namespace numdesk
