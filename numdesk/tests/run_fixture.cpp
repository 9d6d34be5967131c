/*
 * Implements the run fixture and the helpers that inspect its output. Each test gets a documents
 * folder, a temporary folder named by TMPDIR, a pool of real engines, and recording windows for
 * the run page and the list. RunToEnd starts a job and waits for one more WM_WORKER_FINISHED on
 * the page. TearDown then checks that nothing is left in the temporary folder except files handed
 * to the opener. The free helpers read PDFs and CSV text through qpdf, pdftotext, pdfinfo and
 * python3.
 */
#include "run_fixture.hpp"

#include "engine_client.hpp"
#include "platform/utf8.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {

void RunTest::SetUp() {
  std::filesystem::create_directories(docs);
  std::filesystem::create_directories(dir / "tmp");
  StartPool(et::engine_binary(), EnginePool::kEngineCount);
}

void RunTest::TearDown() {
  // Runs the event loop briefly so events still posted by the run reach the recording windows
  // before the pool's own tear-down.
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));
  PoolTest::TearDown();
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp"))
    left.insert(entry.path().filename().string());
  // Files given to the opener must outlive the run, so only the remaining files count as left
  // behind.
  for (const auto& opened_file : opened.paths) left.erase(opened_file.filename().string());
  EXPECT_EQ(left, std::set<std::string>{}) << "temporary files left behind";
}

RunDocument RunTest::Listed(const std::filesystem::path& path, std::int32_t item,
                            std::int32_t listed_pages) {
  return RunDocument{&list, item, platform::bytes_to_utf16(path.native()), listed_pages};
}

std::unique_ptr<ProgressReporter> RunTest::PageReporter() {
  return std::make_unique<ProgressReporter>(&page, ProgressReporter::Mode::kAppend);
}

void RunTest::RunToEnd(RunJob& job) {
  // The page keeps what earlier runs said: this run's end is one more WM_WORKER_FINISHED.
  const std::size_t finished_before = page.Of(WM_WORKER_FINISHED).size();
  job.Start();
  // Whatever the job posted before its end (texts, rename notices, files to open) has been
  // handled by then: the window thread takes its posted events in the order they came.
  ASSERT_TRUE(
      numdesk_test::WaitUntil([&] { return page.Of(WM_WORKER_FINISHED).size() > finished_before; },
                              std::chrono::seconds(60)));
}

std::set<std::string> RunTest::FolderNames() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(docs))
    names.insert(entry.path().filename().string());
  return names;
}

void WritePdf(const std::filesystem::path& path, int pages) {
  et::qpdf_rewrite(et::simple_pdf(pages), {"--object-streams=generate"}, path);
}

std::string PageText(const std::filesystem::path& file, int page) {
  const std::string number = std::to_string(page);
  std::string text =
      et::run_tool("pdftotext", {"-f", number, "-l", number, file.string(), "-"}).output;
  // Dropping spaces, newlines and form feeds lets tests compare text without depending on where
  // pdftotext broke lines.
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
  return text;
}

bool QpdfAccepts(const std::filesystem::path& file) {
  return et::run_tool("qpdf", {"--check", file.string()}).exit_code == 0;
}

std::string InfoValue(const std::filesystem::path& file, const std::string& key) {
  const std::string info = et::run_tool("pdfinfo", {"-custom", file.string()}).output;
  const std::string label = "\n" + key + ":";
  // A newline is prefixed so that a key on pdfinfo's first line matches the same "\nKey:" label.
  // Offsets found in the prefixed text are one past the same place in info.
  const std::size_t at = ("\n" + info).find(label);
  if (at == std::string::npos) return {};
  // With key Title and info "Title:  x\n", at is 0 and the search starts at 6, just past the
  // colon, then skips the blanks to x at 8.
  const std::size_t value = info.find_first_not_of(' ', at + label.size() - 1);
  if (value == std::string::npos) return {};
  // The value runs to the line end; when there is no newline, npos minus value is still large
  // enough for substr to take the rest.
  return info.substr(value, info.find('\n', value) - value);
}

std::string CsvRowsAsRead(const std::string& csv, const std::filesystem::path& scratch) {
  et::write_file(scratch, csv);
  // Python's csv reader parses the file independently, so quoting done by the program is checked
  // against a separate reader.
  return et::run_tool("python3", {"-c",
                                  "import csv,sys\n"
                                  "for r in csv.reader(open(sys.argv[1], newline='', "
                                  "encoding='utf-8')): print('|'.join(r))",
                                  scratch.string()})
      .output;
}

}  // namespace numdesk::testing
