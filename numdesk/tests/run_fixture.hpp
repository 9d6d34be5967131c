#pragma once
// Runs through real engines of a pool of their own: a folder of documents, a run page and a
// document list that record what reaches them, and the file opener of the desktop replaced by
// one that records the files it is asked to open.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "opened_files.hpp"
#include "pool_fixture.hpp"
#include "recording_window.hpp"
#include "runs/run_document.hpp"
#include "runs/run_job.hpp"

namespace numdesk::testing {

class RunTest : public PoolTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A document of the list: row `item`, `listed_pages` in the Pages column.
  RunDocument Listed(const std::filesystem::path& path, std::int32_t item,
                     std::int32_t listed_pages);
  // Starts the job and runs the event loop until it has finished.
  void RunToEnd(RunJob& job);
  std::unique_ptr<ProgressReporter> PageReporter();
  // The files of the documents' folder, by name.
  std::set<std::string> FolderNames() const;

  std::filesystem::path docs = dir / "docs";
  et::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
  numdesk_test::RecordingWindow page;
  numdesk_test::RecordingWindow list;
  OpenedFiles opened;
};

// A PDF of `pages` pages written by qpdf.
void WritePdf(const std::filesystem::path& path, int pages);
// What pdftotext reads on page `page` (1-based), blanks and line ends removed.
std::string PageText(const std::filesystem::path& file, int page);
bool QpdfAccepts(const std::filesystem::path& file);
// The value that pdfinfo shows for a custom key of the document information; empty when none.
std::string InfoValue(const std::filesystem::path& file, const std::string& key);
// The rows of a CSV text as Python's csv module reads them: fields joined by "|", a line each.
// The text is written to `scratch` first.
std::string CsvRowsAsRead(const std::string& csv, const std::filesystem::path& scratch);

}  // namespace numdesk::testing
