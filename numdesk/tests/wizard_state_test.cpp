// The wizard's state in the settings file and in document-list files, as real files: what a
// switch and a close write, what the next start restores, and a list file opened by name. A
// restored list is counted anew by real engines, so its documents are real files.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "engine_client.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pool_fixture.hpp"
#include "settings/file_bytes.hpp"
#include "settings/settings_file_path.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::MessageBoxAnswer;
using testing::WaitFor;
namespace et = testing::et;

constexpr const char* kFreshState =
    R"({"Bates":{"Distance":"0.2","DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
    R"("FontSize":"10","Location":0,"NumberText":"Halvik vs. Halvik\r\n000001"},"List":[],)"
    R"("Rename":{"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
    R"("Run":{"AddBates":true,"CSV":"","CreateLabels":false,"Log":"","SheetCombo":0,)"
    R"("StampFirstPages":false,"UndoBates":false}})";

class WizardState : public testing::PoolTest {
 protected:
  void SetUp() override {
    ForgetShellValues();
    QFile::remove(GetSettingsFilePath());
    StartPool(testing::et::engine_binary(), 2);
  }
  std::unique_ptr<CMainFrame> OpenFrame() {
    auto frame = std::make_unique<CMainFrame>(version_, nullptr);
    frame->view().list_page().SetEnginePool(*pool);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }
  void CloseFrame(CMainFrame& frame) {
    frame.close();
    ASSERT_TRUE(WaitFor([&] { return !frame.isVisible(); }));
  }
  QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
  // A document of `pages` pages.
  QString Document(const char* name, int pages) const {
    testing::et::qpdf_rewrite(testing::et::simple_pdf(pages), {}, dir / name);
    return Path(name);
  }

  VersionInfo version_;
};

TEST_F(WizardState, ASwitchAndACloseWriteTheFreshStateAndTheNextStartRestoresIt) {
  {
    auto frame = OpenFrame();
    PostCommand(frame.get(), kIdNextPage);
    ASSERT_TRUE(WaitFor([&] { return frame->view().CurrentTab() == CChildView::kBatesTab; }));
    CloseFrame(*frame);
  }
  EXPECT_EQ(ReadFileBytes(GetSettingsFilePath()), kFreshState);

  {
    auto frame = OpenFrame();
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    QTest::keyClicks(FindControl(&frame->view().bates_page(), 1011), QStringLiteral("5"));
    frame->view().list_page().InsertDocument(Document("ä.pdf", 4), 1);
    CloseFrame(*frame);
  }
  auto frame = OpenFrame();
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1011)->text(), "0.25");
  ASSERT_EQ(frame->view().list_page().GetCount(), 1);
  EXPECT_EQ(frame->view().list_page().GetPath(0), Path("ä.pdf"));
  EXPECT_EQ(frame->view().list_page().GetPagesText(0), "4") << "counted anew";
}

TEST_F(WizardState, ABrokenSettingsFileIsNotShownAndLoadsWhatComesBeforeTheFault) {
  QFile settings(GetSettingsFilePath());
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(QStringLiteral(R"({"List":["%1"],"Bates":{"Distance":"1.5"}})")
                     .arg(Document("a.pdf", 2))
                     .toUtf8());
  settings.close();
  MessageBoxAnswer answer(QMessageBox::Ok);
  auto frame = OpenFrame();
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
  EXPECT_EQ(frame->view().list_page().GetCount(), 1);
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1011)->text(), "1.5");
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1014)->text(), "10");
  QTest::qWait(50);
  EXPECT_EQ(answer.shown(), 0);
}

TEST_F(WizardState, ASavedListOpensAgainUnchangedAndAMissingOneIsReported) {
  auto frame = OpenFrame();
  CChildView& view = frame->view();
  const QString a = Document("a.pdf", 3), b = Document("b.pdf", 2);
  view.list_page().InsertDocument(b, 2);
  view.list_page().InsertDocument(a, 3);
  const QString list = Path("case.nmv4");
  view.SetFileDialog([&](CChildView::FileDialog) { return list; });
  ASSERT_TRUE(view.OnListSaveAs());
  EXPECT_EQ(frame->windowTitle(), "Numerel - case.nmv4");
  const std::string saved = ReadFileBytes(list);
  EXPECT_NE(saved.find(QStringLiteral(R"("List":["%1","%2"])").arg(a, b).toStdString()),
            std::string::npos)
      << saved;

  {
    MessageBoxAnswer answer(QMessageBox::Cancel);
    frame->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.shown(), 0) << "an unchanged list needs no question";
  }
  ASSERT_TRUE(view.OpenList(list, true, true));
  ASSERT_EQ(view.list_page().GetCount(), 2);
  EXPECT_EQ(view.list_page().GetPath(1), b);
  EXPECT_EQ(view.list_page().GetPagesText(1), "2");
  ASSERT_TRUE(view.OnListSave());
  EXPECT_EQ(ReadFileBytes(list), saved);

  MessageBoxAnswer answer(QMessageBox::Ok);
  EXPECT_FALSE(view.OpenList(Path("gone.nmv4"), false, true));
  EXPECT_TRUE(answer.text().startsWith("Error while trying to open " + Path("gone.nmv4") + "\r\n"))
      << answer.text().toStdString();
  EXPECT_EQ(view.current_path(), list);
}

// A list file that fails to open, however it fails, leaves the open list as it was: its
// rows, the pages, the title and the file that Save writes.
TEST_F(WizardState, AListThatFailsToOpenLeavesTheOpenListAndItsFile) {
  auto frame = OpenFrame();
  CChildView& view = frame->view();
  const QString a = Document("a.pdf", 3);
  view.list_page().InsertDocument(a, 3);
  const QString list = Path("case.nmv4");
  view.SetFileDialog([&](CChildView::FileDialog) { return list; });
  ASSERT_TRUE(view.OnListSaveAs());
  const std::string saved = ReadFileBytes(list);

  const QString b = Document("b.pdf", 2);
  const std::string nested = std::string(60000, '[') + std::string(60000, ']');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a page lacks a key",
       QStringLiteral(R"({"List":["%1"],"Bates":{"Distance":"1.5"}})").arg(b).toStdString()},
      {"a row is no string", R"({"List":["/x.pdf",5],"Bates":{"Distance":"1.5"}})"},
      {"nested far too deep", R"({"List":[],"Bates":{"NumberText":)" + nested + "}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString damaged = Path("damaged.nmv4");
    et::write_file(dir / "damaged.nmv4", c.text);
    MessageBoxAnswer answer(QMessageBox::Ok);
    EXPECT_FALSE(view.OpenList(damaged, false, true));
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_TRUE(answer.text().startsWith("Error while trying to open " + damaged));
    ASSERT_EQ(view.list_page().GetCount(), 1);
    EXPECT_EQ(view.list_page().GetPath(0), a);
    EXPECT_EQ(view.list_page().GetPagesText(0), "3");
    EXPECT_EQ(FindControlAs<QLineEdit>(&view.bates_page(), 1011)->text(), "0.2");
    EXPECT_EQ(view.current_path(), list);
    EXPECT_EQ(frame->windowTitle(), "Numerel - case.nmv4");
  }
  ASSERT_TRUE(view.OnListSave());
  EXPECT_EQ(ReadFileBytes(list), saved);
}

// Engines that cannot count a restored list leave it listed, and the close saves it whole.
TEST_F(WizardState, ARestoredListThatCannotBeCountedIsKeptAndSavedBack) {
  et::ScopedEnv no_engine("NUMERENGINE_EXE", std::nullopt);
  std::string state = kFreshState;
  const std::string rows = R"("List":["/case/a.pdf","/case/b.pdf"])";
  state.replace(state.find(R"("List":[])"), 9, rows);
  et::write_file(GetSettingsFilePath().toStdString(), state);
  {
    auto frame = std::make_unique<CMainFrame>(version_, nullptr);  // the process's engines
    frame->show();
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kDocumentsTab);
    ASSERT_EQ(frame->view().list_page().GetCount(), 2);
    EXPECT_EQ(frame->view().list_page().GetPath(0), "/case/a.pdf");
    EXPECT_EQ(frame->view().list_page().GetPagesText(0), "");
    CloseFrame(*frame);
  }
  EXPECT_EQ(ReadFileBytes(GetSettingsFilePath()), state);
}

}  // namespace
}  // namespace numdesk
