// Stamps a list of documents as a user does: the main window (offscreen) with the desktop's
// own engines, its document list filled with copies of the files and their page counts, the Run
// button clicked and the warning before the run answered. Prints the time from that answer
// until the Run page has its button back and shows the log, with every log line of the run
// drawn by the window thread on the way, and how many documents the log calls stamped.
//   gui_run_bench WORK_FOLDER FILE...      (NUMERENGINE_EXE names the engine)
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "messages/app_messages.hpp"
#include "pages/list_page.hpp"
#include "pages/run_page.hpp"
#include "pool/engine_pool.hpp"
#include "settings/local_path.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "resources/version_info.hpp"
#include "support/counted_pages.hpp"
#include "support/started_pool.hpp"
#include "ui/control_id.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void ClickButton(QWidget* window, int id) {
  if (auto* button = numdesk::FindControlAs<QAbstractButton>(window, id)) button->click();
}

// Runs the event loop, blocked in it as the window thread is, until `done` holds.
template <typename Condition>
void RunUntil(Condition done) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  look.start(2);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_run_bench WORK_FOLDER FILE...\n");
    return 2;
  }
  const std::filesystem::path work = argv[1];
  const std::vector<std::filesystem::path> files(argv + 2, argv + argc);
  bench::RequireRegularFiles(files);

  numdesk::VersionInfo version;
  numdesk::ReadVersionInfo(version);
  numdesk::CMainFrame frame(version, nullptr);
  numdesk::CChildView& view = frame.view();
  frame.show();
  numdesk::EnginePool& pool = numdesk::EnginePool::instance();
  bench::StartAll(pool, numdesk::EnginePool::kEngineCount);
  const std::vector<std::uint32_t> counts = bench::CountPages(pool, files);

  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  view.ClearDocumentList();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path copy = work / (std::to_string(i) + files[i].extension().string());
    std::filesystem::copy_file(files[i], copy);
    view.list_page().InsertDocument(numdesk::PathText(copy), static_cast<std::int32_t>(counts[i]));
  }
  numdesk::SendAppMessage(&view, numdesk::WM_VIEW_SELECT_TAB, numdesk::CChildView::kRunTab);
  QApplication::processEvents();

  // The warning before a run is modal: answered from its own event loop, and the time taken
  // from then.
  Clock::time_point start{};
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (QWidget* warning = QApplication::activeModalWidget()) {
      start = Clock::now();
      ClickButton(warning, 1);
      answer.stop();
    }
  });
  answer.start(1);
  QWidget* run = view.run_page().Control(numdesk::kIdRun);
  ClickButton(&view.run_page(), numdesk::kIdRun);
  if (start == Clock::time_point{}) {
    std::fprintf(stderr, "the run did not start\n");
    return 1;
  }
  RunUntil([&] { return run->isEnabled() && !view.run_page().log_text().isEmpty(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  const std::string& csv = view.run_page().csv_text();
  // A failed document's row has no Bates texts.
  if (csv.find("\n,,") != std::string::npos)
    std::fprintf(stderr, "some documents failed:\n%s", csv.c_str());
  std::printf("documents: %zu\n", files.size());
  std::printf("gui five engines: %.3f s, %.1f documents/s\n", seconds,
              static_cast<double>(files.size()) / seconds);
  return 0;
}
