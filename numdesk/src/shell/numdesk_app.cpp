#include "shell/numdesk_app.hpp"

#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <clocale>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/log.hpp"
#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "pool/engine_pool.hpp"
#include "shell/command_line_parser.hpp"
#include "shell/engine_start_watch.hpp"
#include "shell/handed_over_tasks.hpp"
#include "shell/instance_listener_thread.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "shell/single_instance.hpp"
#include "shell/termination_signals.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

constexpr const char* kTarget = "numdesk::app";
// How long the engines' start failure waits, at most, for the window to show.
constexpr std::chrono::milliseconds kExposeWait{50};
constexpr int kExposeWaits = 100;

// `path` from the current folder, byte for byte as the system names both.
QString AbsolutePath(const QString& path) {
  if (path.startsWith(u'/')) return path;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? path : PathText(folder / LocalPath(path));
}

}  // namespace

CNumdeskApp::CNumdeskApp(std::function<EnginePool&()> engine_pool)
    : engine_pool_(std::move(engine_pool)) {}

CNumdeskApp::~CNumdeskApp() { ExitInstance(); }

void CNumdeskApp::ExitInstance() {
  StopInstanceListener();
  main_frame_.reset();
}

bool CNumdeskApp::InitInstance(const QStringList& arguments) {
  // Qt set the user's locale; numbers read and written by the application use a full stop.
  std::setlocale(LC_NUMERIC, "C");

  CommandLineParser command_line;
  command_line.ParseArguments(arguments);
  CVORegistry& registry = GetRegistry();
  const auto hand_over = [&] {
    if (command_line.file_name().isEmpty()) return HandOverSignal::kNoTask;
    // One record, queued behind any task that waits. The running instance may work in
    // another folder, so the path is absolute.
    const QString file = AbsolutePath(command_line.file_name());
    if (!QueueHandedOverTask(registry, {.file = file,
                                        .todo = command_line.todo(),
                                        .page_count = command_line.given_pagecount()})) {
      LOG_ERROR(kTarget, "The task for {} could not be handed over: {} cannot be written",
                Utf8FromText(file), Utf8FromText(registry.FileName()));
      return HandOverSignal::kNoTask;
    }
    return command_line.todo() == CommandLineParser::kUndo ? HandOverSignal::kQuietTask
                                                           : HandOverSignal::kTask;
  };
  // Tasks left by an earlier run are not this run's: a first instance without a file clears
  // them before a later instance can hand over a new one.
  const auto forget_old_task = [&] {
    if (command_line.file_name().isEmpty()) ForgetHandedOverTasks(registry);
  };
  SingleInstance instance =
      SingleInstance::Claim(LoadResourceString(61300), hand_over, forget_old_task);
  if (instance.outcome() == SingleInstance::Outcome::kSignalled) return false;
  const bool alone = instance.outcome() == SingleInstance::Outcome::kUnavailable;
  if (alone) {
    LOG_WARN(kTarget, "Running without single-instance handling: {}",
             Utf8FromText(instance.error()));
    // Where no lock could be taken neither has run yet; running them again changes nothing.
    hand_over();
    forget_old_task();
  }

  ReadVersionInfo(version_info_);

  main_frame_ = std::make_unique<CMainFrame>(version_info_, [this] { StopInstanceListener(); });
  main_frame_->show();
  if (alone) ShowRunningAlone(instance.error());
  // A signal to end closes the window as File > Exit does.
  connect(new TerminationSignals(this), &TerminationSignals::Received, main_frame_.get(),
          &QWidget::close);

  if (auto listener = instance.TakeListener())
    listener_ = InstanceListenerThread::Start(std::move(listener), main_frame_.get());

  QTimer::singleShot(0, this, &CNumdeskApp::OnIdle);
  return true;
}

// Said without stopping the start: the window and its engines work all the same.
void CNumdeskApp::ShowRunningAlone(const QString& reason) {
  auto* box = new QMessageBox(
      QMessageBox::Warning, LoadResourceString(128),
      QStringLiteral("Numerel cannot use its folder for sockets: %1.\r\n\r\nIt works without it: "
                     "its engines use a private folder of its own, and a later start opens a "
                     "window of its own instead of handing its file to this one.")
          .arg(reason),
      QMessageBox::Ok, main_frame_.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

// Whatever keeps the engines from starting gets one box that says where the engine was looked
// for, why it did not start and what to do: at once when it is not found or cannot be run, and
// once every start has failed when it ends at once or never connects.
void CNumdeskApp::OnIdle() {
  if (!engines_not_started_) return;
  // Before the engines: what a run cut short left undone is told whatever they do.
  if (main_frame_) main_frame_->view().TellCutShortRuns();
  engines_not_started_ = false;
  if (!engine_pool_) return;
  EnginePool* pool = nullptr;
  try {
    pool = &engine_pool_();
    pool->startAll();
  } catch (const std::exception& error) {
    const std::string text = pool != nullptr ? pool->cannotStartText(error.what()) : error.what();
    ShowEngineStartFailure(TextFromUtf8(text), kExposeWaits);
    return;
  }
  new EngineStartWatch(
      *pool,
      [this, pool](const std::string& reason) {
        ShowEngineStartFailure(TextFromUtf8(pool->cannotStartText(reason)), kExposeWaits);
      },
      this);
}

void CNumdeskApp::ShowEngineStartFailure(const QString& text, int waits_left) {
  if (!main_frame_) return;
  const QWindow* window = main_frame_->windowHandle();
  if (window != nullptr && !window->isExposed() && waits_left > 0) {
    QTimer::singleShot(kExposeWait, this,
                       [this, text, waits_left] { ShowEngineStartFailure(text, waits_left - 1); });
    return;
  }
  main_frame_->view().ShowEngineStartFailure(text);
}

void CNumdeskApp::StopInstanceListener() { listener_.reset(); }

}  // namespace numdesk
