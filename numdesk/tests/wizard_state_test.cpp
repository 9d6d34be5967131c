// The wizard's state in the settings file and in document-list files, as real files: what a
// switch and a close write, what the next start restores, and a list file opened by name. A
// restored list is counted anew by real engines, so its documents are real files.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "engine_client.hpp"
#include "failing_writes.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pool_fixture.hpp"
#include "settings/file_bytes.hpp"
#include "settings/settings_file_path.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"
#include "user_text_checks.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::MessageBoxAnswer;
using testing::WaitFor;
namespace et = testing::et;

// The exact bytes a session writes when nothing changed after the first page switch. Tests compare
// files against it byte for byte and splice rows into its "List":[] by replacing those 9
// characters. Its Distance "0.2" and FontSize "10" are what the Bates boxes 1011 and 1014 show by
// default.
constexpr const char* kFreshState =
    R"({"Bates":{"Distance":"0.2","DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
    R"("FontSize":"10","Location":0,"NumberText":"Halvik vs. Halvik\r\n000001"},"List":[],)"
    R"("Rename":{"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
    R"("Run":{"AddBates":true,"CSV":"","CreateLabels":false,"Log":"","SheetCombo":0,)"
    R"("StampFirstPages":false,"UndoBates":false}})";

// Each test works against real settings and list files and a pool of real engines, so restored
// rows get their page counts from actual PDFs written into the fixture's folder.
class WizardState : public testing::PoolTest {
 protected:
  void SetUp() override {
    ForgetShellValues();
    // With the settings file gone, a test starts from defaults unless it writes its own file
    // first.
    QFile::remove(GetSettingsFilePath());
    // Two engines started from the test engine binary; OpenFrame hands this pool to the list page.
    StartPool(testing::et::engine_binary(), 2);
  }
  // Hands the fixture's pool to the list page before the frame shows, so a list restored at the
  // first switch is counted by these engines. A frame built without this uses the process's
  // engines, as the last test does.
  std::unique_ptr<CMainFrame> OpenFrame() {
    auto frame = std::make_unique<CMainFrame>(version_, nullptr);
    frame->view().list_page().SetEnginePool(*pool);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }
  // Closing runs a sequence that ends with the window hidden; waiting for that means the settings
  // are written before the test reads them.
  void CloseFrame(CMainFrame& frame) {
    frame.close();
    ASSERT_TRUE(WaitFor([&] { return !frame.isVisible(); }));
  }
  QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
  // A document of `pages` pages.
  QString Document(const char* name, int pages) const {
    // Writes a real PDF with that many pages, so an engine counting it reports that number.
    testing::et::qpdf_rewrite(testing::et::simple_pdf(pages), {}, dir / name);
    return Path(name);
  }

  VersionInfo version_;
};

TEST_F(WizardState, ASwitchAndACloseWriteTheFreshStateAndTheNextStartRestoresIt) {
  {
    auto frame = OpenFrame();
    // The turn from About to Bates is the first switch. Only after a switch does the close write
    // settings, and with nothing changed it writes kFreshState.
    PostCommand(frame.get(), kIdNextPage);
    ASSERT_TRUE(WaitFor([&] { return frame->view().CurrentTab() == CChildView::kBatesTab; }));
    CloseFrame(*frame);
  }
  EXPECT_EQ(ReadFileBytes(GetSettingsFilePath()), kFreshState);

  {
    auto frame = OpenFrame();
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    // The box holds the default "0.2", so typing "5" after it gives the "0.25" checked after the
    // restart.
    QTest::keyClicks(FindControl(&frame->view().bates_page(), 1011), QStringLiteral("5"));
    // The row is given 1 page while the file has 4. The "4" read back after the restart shows the
    // restore counted the file again rather than keeping the stored number. The non-ASCII name
    // checks that the path survives the file.
    frame->view().list_page().InsertDocument(Document("ä.pdf", 4), 1);
    CloseFrame(*frame);
  }
  auto frame = OpenFrame();
  // Selecting a page is the switch that restores the state, so the values are read only after it.
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1011)->text(), "0.25");
  ASSERT_EQ(frame->view().list_page().GetCount(), 1);
  EXPECT_EQ(frame->view().list_page().GetPath(0), Path("ä.pdf"));
  EXPECT_EQ(frame->view().list_page().GetPagesText(0), "4") << "counted anew";
}

TEST_F(WizardState, ABrokenSettingsFileLoadsWhatComesBeforeTheFault) {
  QFile settings(GetSettingsFilePath());
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  // The JSON is valid, but Bates has only Distance, and Rename and Run are absent. The loader
  // takes the row and the Distance and leaves every other value at its default, such as FontSize
  // "10" in box 1014.
  settings.write(QStringLiteral(R"({"List":["%1"],"Bates":{"Distance":"1.5"}})")
                     .arg(Document("a.pdf", 2))
                     .toUtf8());
  settings.close();
  // Any box would be answered Ok and counted. The zero at the end shows that an incomplete file is
  // loaded without the notice a damaged file gets.
  MessageBoxAnswer answer(QMessageBox::Ok);
  auto frame = OpenFrame();
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
  EXPECT_EQ(frame->view().list_page().GetCount(), 1);
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1011)->text(), "1.5");
  EXPECT_EQ(FindControlAs<QLineEdit>(&frame->view().bates_page(), 1014)->text(), "10");
  // Runs posted events first, so a box posted after the restore would still be counted.
  ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
  EXPECT_EQ(answer.shown(), 0);
}

TEST_F(WizardState, ASavedListOpensAgainUnchangedAndAMissingOneIsReported) {
  auto frame = OpenFrame();
  CChildView& view = frame->view();
  const QString a = Document("a.pdf", 3), b = Document("b.pdf", 2);
  // b is inserted before a, yet the saved list and the reopened rows have a first and b second.
  view.list_page().InsertDocument(b, 2);
  view.list_page().InsertDocument(a, 3);
  const QString list = Path("case.nmv4");
  // Replaces the file dialog, so Save As writes to this path without asking.
  view.SetFileDialog([&](CChildView::FileDialog) { return list; });
  ASSERT_TRUE(view.OnListSaveAs());
  EXPECT_EQ(frame->windowTitle(), "Numerel - case.nmv4");
  const std::string saved = ReadFileBytes(list);
  EXPECT_NE(saved.find(QStringLiteral(R"("List":["%1","%2"])").arg(a, b).toStdString()),
            std::string::npos)
      << saved;

  {
    MessageBoxAnswer answer(QMessageBox::Cancel);
    // The list was just saved, so New drops it without a question; had a question been asked,
    // Cancel would have stopped the command.
    frame->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.shown(), 0) << "an unchanged list needs no question";
  }
  ASSERT_TRUE(view.OpenList(list, true, true));
  ASSERT_EQ(view.list_page().GetCount(), 2);
  EXPECT_EQ(view.list_page().GetPath(1), b);
  // b's page count, 2, comes from an engine counting the real file.
  EXPECT_EQ(view.list_page().GetPagesText(1), "2");
  ASSERT_TRUE(view.OnListSave());
  // Saving the reopened list rewrites the same bytes, so a round trip through open and save loses
  // nothing.
  EXPECT_EQ(ReadFileBytes(list), saved);

  MessageBoxAnswer answer(QMessageBox::Ok);
  // A path with no file fails and names the path on the error's first line. The saved list stays
  // the current path.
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
  // 60000 opening brackets followed by 60000 closing ones.
  const std::string nested = std::string(60000, '[') + std::string(60000, ']');
  // Three damaged list files, each failing for its own reason. A list file whose Bates section
  // lacks keys is refused whole, unlike the settings file at start-up, which loads such a file in
  // part.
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
    // Each case overwrites the same file.
    et::write_file(dir / "damaged.nmv4", c.text);
    MessageBoxAnswer answer(QMessageBox::Ok);
    // Each case must fail with exactly one box, and that box's text starts with the damaged path.
    EXPECT_FALSE(view.OpenList(damaged, false, true));
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_TRUE(answer.text().startsWith("Error while trying to open " + damaged));
    // The open list is unchanged: still a.pdf with its 3 pages and Distance "0.2", not the "1.5"
    // the damaged files carry, so nothing from a refused file is applied.
    ASSERT_EQ(view.list_page().GetCount(), 1);
    EXPECT_EQ(view.list_page().GetPath(0), a);
    EXPECT_EQ(view.list_page().GetPagesText(0), "3");
    EXPECT_EQ(FindControlAs<QLineEdit>(&view.bates_page(), 1011)->text(), "0.2");
    EXPECT_EQ(view.current_path(), list);
    EXPECT_EQ(frame->windowTitle(), "Numerel - case.nmv4");
  }
  ASSERT_TRUE(view.OnListSave());
  // After three refused opens, Save still targets case.nmv4 and writes the bytes it wrote before.
  EXPECT_EQ(ReadFileBytes(list), saved);
}

// The copies of damaged settings files beside the settings file.
std::vector<std::filesystem::path> DamagedCopies() {
  const std::filesystem::path settings = GetSettingsFilePath().toStdString();
  std::vector<std::filesystem::path> copies;
  // Keeps files in the settings file's folder whose names start with the settings file's name
  // followed by ".damaged-"; whatever follows that prefix is not checked.
  for (const auto& entry : std::filesystem::directory_iterator(settings.parent_path()))
    if (entry.path().filename().string().starts_with(settings.filename().string() + ".damaged-"))
      copies.push_back(entry.path());
  return copies;
}

// The notices shown over the frame.
QStringList Notices(const CMainFrame& frame) {
  QStringList texts;
  // Only visible boxes count, so a box closed earlier is not taken for a second notice.
  for (const QMessageBox* box : frame.findChildren<QMessageBox*>())
    if (box->isVisible()) texts.push_back(box->text());
  return texts;
}

// A settings file that cannot be read whole is kept beside, byte for byte and private, and the
// user is told once where; the session then writes its own settings.
TEST_F(WizardState, ADamagedSettingsFileIsKeptBesideAndToldOnce) {
  // The fresh state with a.pdf spliced in as a row, the base that each case damages.
  std::string saved = kFreshState;
  saved.replace(saved.find(R"("List":[])"), 9,
                QStringLiteral(R"("List":["%1"])").arg(Document("a.pdf", 2)).toStdString());
  // Two cases end the JSON early. The third keeps valid JSON but stores FontSize as a number where
  // a string belongs. That too counts as damage, unlike the missing keys the earlier test loads.
  const struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"cut short", saved.substr(0, saved.size() * 2 / 3)},
      {"missing a brace", saved.substr(0, saved.size() - 1)},
      {"a key of the wrong kind",
       [&] {
         std::string text = saved;
         // The 15 characters of "FontSize":"10" become "FontSize":10, so only the value's kind
         // changes.
         return text.replace(text.find(R"("FontSize":"10")"), 15, R"("FontSize":10)");
       }()},
  };
  const QString settings = GetSettingsFilePath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Removes copies left by the case before, so exactly one copy can be counted below.
    for (const auto& earlier : DamagedCopies()) std::filesystem::remove(earlier);
    et::write_file(settings.toStdString(), c.bytes);
    auto frame = OpenFrame();
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    // The notice comes after the switch starts the restore, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !Notices(*frame).isEmpty(); }));
    const auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(copies[0].string())), c.bytes);
    // The copy may be read and written by its owner only.
    EXPECT_EQ(std::filesystem::status(copies[0]).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const QStringList notices = Notices(*frame);
    ASSERT_EQ(notices.size(), 1) << notices.join("\n---\n").toStdString();
    EXPECT_TRUE(notices[0].startsWith("Numerel could not read its settings in " + settings))
        << notices[0].toStdString();
    // The notice names both the settings file and the place its copy went.
    EXPECT_TRUE(notices[0].contains(QString::fromStdString(copies[0].string())));

    // A switch before the close is what makes the close write settings.
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
    CloseFrame(*frame);
    // The close writes a whole new settings file over the damaged one, and the copy beside it
    // keeps the damaged bytes.
    EXPECT_NO_THROW((void)nlohmann::json::parse(ReadFileBytes(settings))) << "written anew";
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(copies[0].string())), c.bytes);
    // Removing the copy here, and again at the loop's start, keeps each case's count to its own
    // copy.
    std::filesystem::remove(copies[0]);
  }
}

// Settings that cannot be written (a read-only settings file, a full disk) are told once,
// before the window goes, and the file keeps what it held.
TEST_F(WizardState, SettingsThatCannotBeSavedAreToldOnceAndTheFileKept) {
  const QString settings = GetSettingsFilePath();
  for (const bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "full disk" : "read-only settings file");
    et::write_file(settings.toStdString(), kFreshState);
    // With only the owner's read bit set, writing the settings file fails.
    if (!full_disk)
      std::filesystem::permissions(settings.toStdString(), std::filesystem::perms::owner_read);
    auto frame = OpenFrame();
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    // A typed change gives the close something to write.
    QTest::keyClicks(FindControl(&frame->view().bates_page(), 1011), QStringLiteral("5"));
    {
      MessageBoxAnswer answer(QMessageBox::Ok);
      // Turns on the failing writes only in the full-disk case; for the read-only file, its
      // permissions make the write fail.
      const numdesk_test::ScopedFailingWrites failing(full_disk);
      CloseFrame(*frame);
      EXPECT_EQ(answer.shown(), 1);
      // The message opens with a fixed sentence and puts the settings path on the line after it.
      EXPECT_TRUE(answer.text().startsWith("Numerel could not save its settings:\r\n" + settings))
          << answer.text().toStdString();
      // The system's reason as a sentence of its own, without its number.
      if (!full_disk)
        EXPECT_TRUE(answer.text().contains(settings + ": Permission denied.\r\n"))
            << answer.text().toStdString();
      numdesk_test::ExpectUserWords(answer.text());
    }
    // The failed write leaves the file as it was, without the typed "5".
    EXPECT_EQ(ReadFileBytes(settings), kFreshState);
    // Gives back write permission so the next case can write the file.
    std::filesystem::permissions(settings.toStdString(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
  }
}

// Save As into a folder that refuses the file, or onto a full disk: the error shows in words
// with its remedy, and the list keeps its file, its title and the recent list, so Save writes
// the list's own file.
TEST_F(WizardState, AFailedSaveAsLeavesTheListsFileTitleAndRecentList) {
  for (const bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "full disk" : "read-only folder");
    // A new frame for each case. The saved mine.nmv4 with a.pdf is what the failed Save As must
    // leave in place.
    auto frame = OpenFrame();
    CChildView& view = frame->view();
    const QString mine = Path("mine.nmv4");
    view.list_page().InsertDocument(Document("a.pdf", 3), 3);
    view.SetFileDialog([&](CChildView::FileDialog) { return mine; });
    ASSERT_TRUE(view.OnListSaveAs());
    const std::string mine_before = ReadFileBytes(mine);

    // Adding b.pdf changes the list, so the later Save has something new to write.
    view.list_page().InsertDocument(Document("b.pdf", 2), 2);
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directory(locked);
    // Read and execute only: the folder can be listed, but no file can be created in it.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const QString other = QString::fromStdString((locked / "other.nmv4").string());
    // The full-disk case aims at the writable test folder, where only the failing writes stop the
    // save.
    view.SetFileDialog(
        [&](CChildView::FileDialog) { return full_disk ? Path("other.nmv4") : other; });
    {
      MessageBoxAnswer answer(QMessageBox::Ok);
      const numdesk_test::ScopedFailingWrites failing(full_disk);
      EXPECT_FALSE(view.OnListSaveAs());
      EXPECT_EQ(answer.shown(), 1);
      // In words, with what the user can do about it; no error number.
      const QString said = answer.text();
      if (full_disk) {
        EXPECT_TRUE(said.startsWith("The document list could not be saved to " +
                                    Path("other.nmv4") + ": there is no room for it on the disk."))
            << said.toStdString();
        EXPECT_TRUE(said.contains("Free some space on the disk")) << said.toStdString();
      } else {
        EXPECT_TRUE(said.startsWith("The document list could not be saved: Numerel may not write " +
                                    other + "."))
            << said.toStdString();
        EXPECT_TRUE(said.contains("Choose another folder")) << said.toStdString();
      }
      // Neither message carries the system's error-number text.
      EXPECT_FALSE(said.contains("os error")) << said.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(locked / "other.nmv4"));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.nmv4"));
    // No file with the ".Numerel-" prefix is left in the test folder after the failure.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".Numerel-")) << entry.path();
    // Current path, title, recent list and file bytes all stay as they were before the failed Save
    // As.
    EXPECT_EQ(view.current_path(), mine);
    EXPECT_EQ(frame->windowTitle(), "Numerel - mine.nmv4");
    EXPECT_EQ(view.recent_list().Paths(), QStringList{mine});
    EXPECT_EQ(ReadFileBytes(mine), mine_before);

    // Save then writes mine.nmv4, which now holds b.pdf.
    ASSERT_TRUE(view.OnListSave());
    const std::string saved = ReadFileBytes(mine);
    EXPECT_NE(saved, mine_before);
    EXPECT_NE(saved.find(Path("b.pdf").toStdString()), std::string::npos) << saved;
    CloseFrame(*frame);
    // The close records mine.nmv4 as the list the next start opens.
    EXPECT_EQ(GetRegistry().GetPath(QStringLiteral("file")), mine) << "the next start's list";
    // The folder needs its write bit back before remove_all can delete it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(locked);
    // Clears stored shell values so the next case's recent list starts empty and holds only its
    // own mine.nmv4.
    ForgetShellValues();
  }
}

// Engines that cannot count a restored list leave it listed, and the close saves it whole.
TEST_F(WizardState, ARestoredListThatCannotBeCountedIsKeptAndSavedBack) {
  // With the variable unset, the process's engines cannot count, and that is the case under test.
  et::ScopedEnv no_engine("NUMERENGINE_EXE", std::nullopt);
  std::string state = kFreshState;
  // The rows name files that do not exist.
  const std::string rows = R"("List":["/case/a.pdf","/case/b.pdf"])";
  state.replace(state.find(R"("List":[])"), 9, rows);
  et::write_file(GetSettingsFilePath().toStdString(), state);
  {
    // No pool is set here, unlike in OpenFrame.
    auto frame = std::make_unique<CMainFrame>(version_, nullptr);  // the process's engines
    frame->show();
    // The switch restores the list, and both rows appear even though neither can be counted.
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kDocumentsTab);
    ASSERT_EQ(frame->view().list_page().GetCount(), 2);
    EXPECT_EQ(frame->view().list_page().GetPath(0), "/case/a.pdf");
    // An uncounted row shows an empty page count.
    EXPECT_EQ(frame->view().list_page().GetPagesText(0), "");
    CloseFrame(*frame);
  }
  // The close writes the rows back as they were read, so the file equals what was written before
  // the start.
  EXPECT_EQ(ReadFileBytes(GetSettingsFilePath()), state);
}

}  // namespace
}  // namespace numdesk
