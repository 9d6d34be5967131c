// Engines that cannot start, as a user meets it at start-up: one box, over the window, that
// says where the engine was looked for and what to do; the saved list's count at the first
// page switch, which fails for the same reason, says nothing more.
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pool_fixture.hpp"
#include "pages/list_page.hpp"
#include "pool/engine_pool.hpp"
#include "settings/settings_file_path.hpp"
#include "shell/numdesk_app.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::WaitFor;
namespace et = testing::et;

// Every message box that shows, modal or not, as the user sees it; each is closed with OK.
class ShownBoxes {
 public:
  explicit ShownBoxes(const QWidget* const& window) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, &window] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box == nullptr || !box->isVisible() || seen_.contains(box)) continue;
        seen_.push_back(box);
        const bool exposed = window != nullptr && window->windowHandle() != nullptr &&
                             window->windowHandle()->isExposed();
        const QWidget* parent = box->parentWidget();
        shown.push_back({box->text(), parent != nullptr && parent->window() == window && exposed});
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }
  struct Box {
    QString text;
    bool over_the_shown_window;
  };
  std::vector<Box> shown;

 private:
  QTimer timer_;
  QList<QPointer<QMessageBox>> seen_;
};

TEST(EngineStart, AnEngineThatCannotBeFoundIsSaidOnceOverTheWindow) {
  ForgetShellValues();
  et::ScopedEnv no_engine("NUMERENGINE_EXE", std::nullopt);
  et::write_file(GetSettingsFilePath().toStdString(),
                 R"({"Bates":{"Distance":"0.2","DoAlternate":false,"DoNumberDodge":false,)"
                 R"("FontName":0,"FontSize":"10","Location":0,"NumberText":"000001"},)"
                 R"("List":["/case/a.pdf"],"Rename":{"RenameDoc":0,"RenameDocCustom":"",)"
                 R"("RenamePage":0,"RenamePageCustom":""},"Run":{"AddBates":true,"CSV":"",)"
                 R"("CreateLabels":false,"Log":"","SheetCombo":0,"StampFirstPages":false,)"
                 R"("UndoBates":false}})");
  const QWidget* window = nullptr;
  ShownBoxes boxes(window);
  {
    // The engines start as the program starts them.
    CNumdeskApp app([]() -> EnginePool& { return EnginePool::instance(); });
    ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
    window = app.main_frame();
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return app.engines_started(); }));

    // The first switch restores the saved list, which cannot be counted: it stays listed.
    SendAppMessage(&app.main_frame()->view(), WM_VIEW_SELECT_TAB, CChildView::kDocumentsTab);
    ASSERT_EQ(app.main_frame()->view().list_page().GetCount(), 1);
    EXPECT_EQ(app.main_frame()->view().list_page().GetPagesText(0), "");
    QApplication::processEvents();
    app.main_frame()->close();
    window = nullptr;
  }
  QApplication::processEvents();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].over_the_shown_window);
  const QString folder =
      QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_TRUE(boxes.shown[0].text.contains("no program numerengine in " + folder))
      << boxes.shown[0].text.toStdString();
  EXPECT_TRUE(boxes.shown[0].text.contains("Install numerengine beside Numerel"));
  EXPECT_TRUE(boxes.shown[0].text.contains("NUMERENGINE_EXE"));
  QFile::remove(GetSettingsFilePath());
}

// An engine that is there but does not start as one, for whatever reason, gets the same one
// box: where it was looked for, the reason, and the remedy.
TEST(EngineStart, AnEngineThatCannotStartIsSaidOnceWithWhereWhyAndTheRemedy) {
  struct Case {
    const char* what;
    std::string script;
    std::filesystem::perms perms;
    const char* reason;
  };
  const auto runnable = std::filesystem::perms::owner_all;
  const auto not_runnable =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  const std::vector<Case> cases = {
      {"not executable", "#!/bin/sh\n", not_runnable, ": Permission denied"},
      {"ends at once", "#!/bin/sh\nexit 0\n", runnable, " ended before it connected (exit code 0)"},
      {"never connects", "#!/bin/sh\nexec sleep 60\n", runnable,
       " did not connect within 1 second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetShellValues();
    et::TempDir dir;
    const std::filesystem::path program = dir / "numerengine";
    et::write_file(program, c.script);
    std::filesystem::permissions(program, c.perms);
    et::ScopedEnv named("NUMERENGINE_EXE", program.string());
    EnginePool pool(program, EnginePool::kEngineCount, std::chrono::milliseconds(1000));
    const QWidget* window = nullptr;
    ShownBoxes boxes(window);
    {
      CNumdeskApp app([&pool]() -> EnginePool& { return pool; });
      ASSERT_TRUE(app.InitInstance({QStringLiteral("Numerel")}));
      window = app.main_frame();
      ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 20000));
      app.main_frame()->close();
      window = nullptr;
    }
    QApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].over_the_shown_window);
    const QString text = boxes.shown[0].text;
    const QString path = QString::fromStdString(program.string());
    EXPECT_TRUE(text.startsWith("Numerel cannot start its engine: NUMERENGINE_EXE names " + path))
        << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    EXPECT_TRUE(text.contains("Set NUMERENGINE_EXE to the path of numerengine, or unset it"))
        << text.toStdString();
    pool.shutDown();
  }
}

}  // namespace
}  // namespace numdesk
