// Label sheets written by the label thread: the sheet opened once it is complete, the bar's steps
// at each 1 % of the labels, and a cancel or failure that opens nothing and leaves no file.
#include <QDeadlineTimer>

#include <regex>

#include <gtest/gtest.h>

#include "engine_client.hpp"
#include "platform/utf8.hpp"
#include "progress/progress_reporter.hpp"
#include "run_fixture.hpp"
#include "runs/label_thread.hpp"
#include "runs/temp_file_name.hpp"
#include "settings/registry.hpp"
#include "stamp_options.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

using numdesk_test::Received;
using numdesk_test::WaitUntil;

class LabelRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir / "tmp"); }

  static std::unique_ptr<StampSettings> Settings() {
    return std::make_unique<StampSettings>(BatesOptions("ABC000001"));
  }

  // Runs a label thread of `count` labels to its end.
  void RunThread(int paper, std::int64_t count) {
    auto thread = LabelThreadFactory(Settings(), paper,
                                     {LabelDocument{u"", static_cast<std::uint32_t>(count)}});
    thread->SetWindow(&window);
    thread.release()->CreateThread();
    ASSERT_TRUE(WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); },
                          std::chrono::seconds(60)));
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const Received& entry : window.Of(WM_WORKER_LOG_TEXT)) texts.push_back(entry.text);
    return texts;
  }

  std::set<std::string> TempNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp"))
      names.insert(entry.path().filename().string());
    return names;
  }

  et::TempDir dir;
  et::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
  numdesk_test::RecordingWindow window;
  OpenedFiles opened;
};

TEST_F(LabelRun, FortyLabelsStepOncePerLabelThenFillTheBarAndOpenTheSheet) {
  for (const auto& [paper, layout] : {std::pair{0, 0}, std::pair{7, 1}}) {
    SCOPED_TRACE(paper);
    window.received.clear();
    opened.paths.clear();
    GetRegistry().SetDWORD(QStringLiteral("label_layout"), layout);
    RunThread(paper, 40);

    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u) << texts.back().toStdString();
    EXPECT_EQ(texts[0], "Creating Labels...\r\n");
    EXPECT_EQ(texts[1], "Saving labels...\r\n");
    ASSERT_EQ(opened.paths.size(), 1u);
    const std::filesystem::path sheet = opened.paths[0];
    EXPECT_EQ(texts[2], "Opening " + QString::fromStdString(sheet.string()) + ".\r\n");
    EXPECT_EQ(texts[3], "Done.\r\n");
    EXPECT_TRUE(sheet.filename().string().starts_with("NumerelLabels_"));
    EXPECT_EQ(sheet.extension(), ".pdf");
    EXPECT_EQ(sheet.parent_path(), dir / "tmp");

    // Steps while drawing, then after saving, then the bar filled.
    int drawing_steps = 0, saving_steps = 0;
    bool saved = false;
    for (const Received& entry : window.received) {
      if (entry.message == WM_WORKER_LOG_TEXT && entry.text == "Saving labels...\r\n") saved = true;
      if (entry.message == WM_WORKER_STEP) ++(saved ? saving_steps : drawing_steps);
    }
    EXPECT_EQ(drawing_steps, 40);
    EXPECT_EQ(saving_steps, 69);
    ASSERT_EQ(window.Of(WM_WORKER_SET_RANGE).size(), 1u);
    EXPECT_EQ(window.Of(WM_WORKER_SET_RANGE)[0].lparam, 110);
    EXPECT_EQ(window.Of(WM_WORKER_DONE).size(), 1u);
    EXPECT_EQ(window.Of(WM_WORKER_ADD_CANCEL_CALLBACK).size(), 1u);
    EXPECT_TRUE(window.Of(WM_WORKER_QUERY_CANCELED).empty()) << "no cancel was seen";

    EXPECT_TRUE(QpdfAccepts(sheet));
    std::string all_text = et::run_tool("pdftotext", {sheet.string(), "-"}).output;
    std::erase_if(all_text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    std::size_t at = 0;
    for (int number = 1; number <= 40; ++number) {
      char label[16];
      std::snprintf(label, sizeof label, "ABC%06d", number);
      EXPECT_NE(all_text.find(label), std::string::npos) << label;
      if (layout == 0) {
        // Along the rows: the text reads in number order.
        const std::size_t found = all_text.find(label, at);
        EXPECT_NE(found, std::string::npos) << label << " out of order";
        at = found;
      }
    }
  }
}

TEST_F(LabelRun, AThousandLabelsStepEveryTenLabels) {
  RunThread(0, 1000);
  int drawing_steps = 0;
  for (const Received& entry : window.received) {
    if (entry.message == WM_WORKER_LOG_TEXT && entry.text == "Saving labels...\r\n") break;
    if (entry.message == WM_WORKER_STEP) ++drawing_steps;
  }
  EXPECT_EQ(drawing_steps, 99);
  EXPECT_EQ(window.Of(WM_WORKER_STEP).size(), 109u);
  EXPECT_EQ(opened.paths.size(), 1u);
}

// The thread only posts to its window: a window thread that waits for it to end is no deadlock.
TEST_F(LabelRun, TheWindowsThreadMayWaitForTheLabelThread) {
  auto thread = LabelThreadFactory(Settings(), 0, {LabelDocument{u"", 40}});
  thread->SetWindow(&window);
  CProgressThread* running = thread.release();
  ASSERT_TRUE(running->CreateThread());
  // No event is handled while this thread waits; the finished thread is deleted only after.
  EXPECT_TRUE(running->wait(QDeadlineTimer(std::chrono::seconds(60)))) << "the thread waits";
  ASSERT_TRUE(
      WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(Texts().back(), "Done.\r\n");
  EXPECT_EQ(window.Of(WM_WORKER_STEP).size(), 109u);
}

TEST_F(LabelRun, ACancelOrAFailureOpensNothingAndLeavesNoFile) {
  // Cancelled as soon as the window holds the callback; the sheet is large enough that the
  // thread is still drawing then.
  window.on_message = [&](const Received& entry) {
    if (entry.message == WM_WORKER_ADD_CANCEL_CALLBACK) window.state.Cancel();
  };
  RunThread(0, 2000000);
  EXPECT_EQ(Texts().back(), "Interrupted by user.\r\n");
  EXPECT_LT(window.Of(WM_WORKER_STEP).size(), 99u);
  EXPECT_TRUE(window.Of(WM_WORKER_DONE).empty());
  EXPECT_EQ(window.Of(WM_WORKER_QUERY_CANCELED).size(), 1u);
  EXPECT_TRUE(window.state.cancel_seen()) << "the window knows that the thread saw the cancel";
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(opened.paths.empty());
  EXPECT_EQ(TempNames(), std::set<std::string>{});

  // No temporary folder to write in.
  window.on_message = nullptr;
  window.received.clear();
  window.state.Start();
  et::ScopedEnv missing{"TMPDIR", (dir / "gone").string()};
  RunThread(0, 5);
  const QString text = Texts().back();
  EXPECT_TRUE(text.startsWith("Error while processing " +
                              QString::fromStdString((dir / "gone").string()) + "/NumerelLabels_"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(".pdf:\r\n  ")) << text.toStdString();
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(opened.paths.empty());
}

// The Run page's documents, like Quick Labels' count, can ask for more labels than a PDF file
// can hold: refused before anything is drawn, with the most labels that would fit.
TEST_F(LabelRun, TooManyLabelsAreRefusedBeforeAnythingIsDrawn) {
  auto thread = LabelThreadFactory(
      Settings(), 0,
      {LabelDocument{u"/docs/a.pdf", 4000000000u}, LabelDocument{u"/docs/b.pdf", 4000000000u}});
  thread->SetWindow(&window);
  thread.release()->CreateThread();
  ASSERT_TRUE(
      WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); }, std::chrono::seconds(60)));
  ASSERT_FALSE(Texts().empty());
  const std::string text = Texts().back().toStdString();
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex("^Error while processing .*/NumerelLabels_[0-9a-f]+\\.pdf:\r\n  This "
                 "sheet would be larger than a PDF file can be: at most ([0-9]+) labels\\.\r\n$")))
      << text;
  EXPECT_TRUE(window.Of(WM_WORKER_STEP).empty()) << "nothing was drawn";
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(opened.paths.empty());
  EXPECT_EQ(TempNames(), std::set<std::string>{});
}

// The sheet goes into the file that reserved its name: a file put under that name meanwhile
// is left alone.
TEST_F(LabelRun, TheSheetIsWrittenThroughTheFileThatReservedItsName) {
  auto thread = LabelThreadFactory(Settings(), 0, {LabelDocument{u"", 3}});
  const std::set<std::string> names = TempNames();
  ASSERT_EQ(names.size(), 1u);
  const std::filesystem::path reserved = dir / "tmp" / *names.begin();
  const std::filesystem::path moved = dir / "moved.pdf";
  std::filesystem::rename(reserved, moved);
  et::write_file(reserved, "someone else's");
  thread->SetWindow(&window);
  thread.release()->CreateThread();
  ASSERT_TRUE(
      WaitUntil([&] { return !window.Of(WM_WORKER_FINISHED).empty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(et::read_file(reserved), "someone else's");
  EXPECT_TRUE(et::read_file(moved).starts_with("%PDF-1.4\n"));
  const auto check = et::run_tool("qpdf", {"--check", moved.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

}  // namespace
}  // namespace numdesk::testing
