// Stamp and undo runs through five real engines: every page numbered in list order, documents
// renamed and reported before their log line, counts corrected, failures logged while the run
// goes on, a cancel that leaves each document whole, and an undo that gives every byte back.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <thread>

#include "engine_client.hpp"
#include "numerel_test/file_size_limit.hpp"
#include "platform/utf8.hpp"
#include "pool/engine_connection.hpp"
#include "protocol/os_string_units.hpp"
#include "run_fixture.hpp"
#include "stamp_options.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

using numdesk_test::Received;

constexpr char kNamePattern[] = "D[doc-number]";

std::unique_ptr<StampSettings> Settings(const char* name_pattern = kNamePattern) {
  StampOptions options = BatesOptions("ABC000001");
  options.document_name_pattern = name_pattern;
  return std::make_unique<StampSettings>(options);
}

QString PathText(const std::filesystem::path& path) {
  const std::u16string units = platform::bytes_to_utf16(path.native());
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  return et::run_tool("cmp", {"-s", a.string(), b.string()}).exit_code == 0;
}

class StampRun : public RunTest {
 protected:
  // Keeps a copy of every document, to compare after an undo or a cancel.
  void KeepOriginals() {
    std::filesystem::create_directories(dir / "originals");
    for (const auto& entry : std::filesystem::directory_iterator(docs))
      std::filesystem::copy_file(entry.path(), dir / "originals" / entry.path().filename());
  }
  std::filesystem::path Original(const std::string& name) { return dir / "originals" / name; }

  // "doc0.pdf" to "doc<count - 1>.pdf", each of `pages` pages, listed in that order.
  std::vector<RunDocument> NumberedDocuments(int count, int pages) {
    std::vector<RunDocument> documents;
    for (int i = 0; i < count; ++i) {
      WritePdf(docs / Name(i), pages);
      documents.push_back(Listed(docs / Name(i), i, pages));
    }
    KeepOriginals();
    return documents;
  }
  static std::string Name(int i) { return "doc" + std::to_string(i) + ".pdf"; }
  // The name that "[doc-number]-stamped" gives document `i`.
  static std::string StampedName(int i) { return std::to_string(i + 1) + "-stamped.pdf"; }
};

TEST_F(StampRun, NumbersRenamesCorrectsCountsAndLogsFailuresInListOrder) {
  struct Doc {
    std::string name;
    int pages;   // in the file
    int listed;  // in the list
    std::string new_name;
    std::string first, last;
  };
  const std::vector<Doc> good = {
      {"a.pdf", 3, 3, "D1.pdf", "000001", "000003"},
      {"b, \xC3\xA9t\xC3\xA9.pdf", 2, 2, "D2.pdf", "000004", "000005"},  // a comma, an accent
      {"c\xFF.pdf", 1, 1, "D3.pdf", "000006", "000006"},                 // not UTF-8
      {"d.pdf", 4, 1, "D4.pdf", "000007", "000010"},                     // listed with 1 page
      {"e.pdf", 2, 0, "D5.pdf", "000011", "000012"},                     // listed without a count
  };
  std::vector<RunDocument> documents;
  for (const Doc& doc : good) {
    WritePdf(docs / doc.name, doc.pages);
    documents.push_back(Listed(docs / doc.name, static_cast<int>(documents.size()), doc.listed));
  }
  et::qpdf_rewrite(et::simple_pdf(1), {"--encrypt", "u", "o", "256", "--"}, docs / "locked.pdf");
  documents.push_back(Listed(docs / "missing.pdf", 5, 1));
  documents.push_back(Listed(docs / "locked.pdf", 6, 1));
  WritePdf(docs / "f.pdf", 1);
  documents.push_back(Listed(docs / "f.pdf", 7, 1));
  KeepOriginals();

  // Notices and texts in the order they reach the two windows.
  std::vector<Received> sequence;
  list.on_message = page.on_message = [&](const Received& entry) { sequence.push_back(entry); };
  RunJob job(Settings(), documents, PageReporter(), *pool);
  RunToEnd(job);

  // Every page carries its number, in list order; the files took their new names.
  for (const Doc& doc : good) {
    SCOPED_TRACE(doc.name);
    const std::filesystem::path stamped = docs / doc.new_name;
    ASSERT_TRUE(std::filesystem::exists(stamped)) << page.Log().toStdString();
    EXPECT_FALSE(std::filesystem::exists(docs / doc.name));
    EXPECT_TRUE(QpdfAccepts(stamped));
    const int first = std::stoi(doc.first);
    for (int page_number = 1; page_number <= doc.pages; ++page_number) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "ABC%06d", first + page_number - 1);
      EXPECT_NE(PageText(stamped, page_number).find(expected), std::string::npos) << page_number;
    }
  }
  // After the two failures the numbers go on: the missing file used 13, the locked one 14.
  EXPECT_NE(PageText(docs / "D8.pdf", 1).find("ABC000015"), std::string::npos);
  EXPECT_TRUE(SameBytes(docs / "locked.pdf", Original("locked.pdf")));

  // The log: one line per document, each rename reported before it.
  QString expected_log;
  for (const Doc& doc : good)
    expected_log += QStringLiteral("%1-%2  %3\r\n")
                        .arg(QString::fromStdString(doc.first), QString::fromStdString(doc.last),
                             PathText(docs / doc.new_name));
  expected_log += "Error while stamping " + PathText(docs / "missing.pdf") +
                  ":\r\n000013-000013 not used: The file was not found.\r\n";
  expected_log += "Error while stamping " + PathText(docs / "locked.pdf") +
                  ":\r\n000014-000014 not used: The file is encrypted and cannot be modified.\r\n";
  expected_log += "000015-000015  " + PathText(docs / "D8.pdf") + "\r\n";
  EXPECT_EQ(page.Log(), expected_log);

  const auto notices = list.Of(WM_LIST_DOCUMENT_RENAMED);
  ASSERT_EQ(notices.size(), good.size() + 1);
  for (std::size_t i = 0; i < good.size(); ++i) {
    EXPECT_EQ(notices[i].renamed_item, static_cast<int>(i));
    EXPECT_EQ(notices[i].old_path, platform::bytes_to_utf16((docs / good[i].name).native()));
    EXPECT_EQ(notices[i].new_path, platform::bytes_to_utf16((docs / good[i].new_name).native()));
  }
  for (const Doc& doc : good) {
    const QString new_path = PathText(docs / doc.new_name);
    const auto notice = std::ranges::find_if(sequence, [&](const Received& entry) {
      return entry.message == WM_LIST_DOCUMENT_RENAMED &&
             entry.new_path == new_path.toStdU16String();
    });
    const auto line = std::ranges::find_if(
        sequence, [&](const Received& entry) { return entry.text.contains(new_path); });
    EXPECT_LT(notice - sequence.begin(), line - sequence.begin()) << doc.name;
  }

  // The CSV log, as Python's csv module reads it.
  const std::string csv = job.CsvText();
  ASSERT_EQ(page.Of(WM_WORKER_STRING).size(), 1u);
  EXPECT_EQ(page.Of(WM_WORKER_STRING)[0].data, csv);
  const std::filesystem::path csv_file = dir / "log.csv";
  et::write_file(csv_file, csv);
  const std::string rows =
      et::run_tool("python3",
                   {"-c",
                    "import csv,sys\n"
                    "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):"
                    " print('|'.join(r))",
                    csv_file.string()})
          .output;
  std::string expected_rows = "Bates|Number|File|New Name (if renamed) |Error (if any)\n";
  for (const Doc& doc : good)
    expected_rows += doc.first + "|" + doc.last + "|" +
                     platform::utf8_lossy((docs / doc.name).native()) + "|" +
                     (docs / doc.new_name).string() + "|\n";
  expected_rows += "||" + (docs / "missing.pdf").string() +
                   "||000013-000013 not used: The file was not found.\n";
  expected_rows += "||" + (docs / "locked.pdf").string() +
                   "||000014-000014 not used: The file is encrypted and cannot be modified.\n";
  expected_rows +=
      "000015|000015|" + (docs / "f.pdf").string() + "|" + (docs / "D8.pdf").string() + "|\n";
  EXPECT_EQ(rows, expected_rows);

  // The bar ends at the total: each document's pages and two, as listed.
  EXPECT_EQ(page.Of(WM_WORKER_SET_RANGE).at(0).lparam, (3 + 2 + 1 + 1 + 0 + 1 + 1 + 1) + 8 * 2);
  EXPECT_EQ(page.received.back().message, WM_WORKER_FINISHED);

  // Undo: every file back under its old name, byte for byte.
  std::vector<RunDocument> stamped;
  for (std::size_t i = 0; i < good.size(); ++i)
    stamped.push_back(Listed(docs / good[i].new_name, static_cast<int>(i), good[i].pages));
  page.received.clear();
  list.received.clear();
  RunJob undo(stamped, PageReporter(), *pool);
  RunToEnd(undo);
  for (const Doc& doc : good)
    EXPECT_TRUE(SameBytes(docs / doc.name, Original(doc.name))) << doc.name;
  QString undo_log;
  for (const Doc& doc : good)
    undo_log += "Removed Bates numbers from " + PathText(docs / doc.new_name) + ".\r\n";
  EXPECT_EQ(page.Log(), undo_log);
  // Its spreadsheet: each document as it was sent and the name the undo gave it back.
  std::string undo_rows = "Bates|Number|File|New Name (if renamed) |Error (if any)\n";
  for (const Doc& doc : good)
    undo_rows += "||" + (docs / doc.new_name).string() + "|" +
                 platform::utf8_lossy((docs / doc.name).native()) + "|\n";
  ASSERT_EQ(page.Of(WM_WORKER_STRING).size(), 1u);
  EXPECT_EQ(page.Of(WM_WORKER_STRING)[0].data, undo.CsvText());
  EXPECT_EQ(CsvRowsAsRead(undo.CsvText(), dir / "undo.csv"), undo_rows);
  const auto back = list.Of(WM_LIST_DOCUMENT_RENAMED);
  ASSERT_EQ(back.size(), good.size());
  EXPECT_EQ(back[3].new_path, platform::bytes_to_utf16((docs / "d.pdf").native()));

  // Again: nothing left to undo, which is no error.
  page.received.clear();
  std::vector<RunDocument> again{Listed(docs / "a.pdf", 0, 3)};
  RunJob second(again, PageReporter(), *pool);
  RunToEnd(second);
  EXPECT_EQ(page.Log(), PathText(docs / "a.pdf") + " was not stamped: left as it was.\r\n");
  EXPECT_TRUE(SameBytes(docs / "a.pdf", Original("a.pdf")));
}

// Page labels put the Bates text's own words into the range, commas and quotes included: the
// range's two fields are quoted like the others, so every row keeps its five columns.
TEST_F(StampRun, ACommaInTheBatesRangeKeepsTheCsvColumns) {
  StampOptions options = BatesOptions("Smith, \"Jones\" 000001");
  options.page_label_pattern = "Smith, \"Jones\" 000001";
  WritePdf(docs / "a.pdf", 2);
  RunJob job(std::make_unique<StampSettings>(options), {Listed(docs / "a.pdf", 0, 2)},
             PageReporter(), *pool);
  RunToEnd(job);
  EXPECT_EQ(CsvRowsAsRead(job.CsvText(), dir / "log.csv"),
            "Bates|Number|File|New Name (if renamed) |Error (if any)\n"
            "Smith, \"Jones\" 000001|Smith, \"Jones\" 000002|" +
                (docs / "a.pdf").string() + "||\n");
}

// A document listed with more pages than a request can carry (an edited list) fails alone,
// with the reason, before anything is sent for it; the documents around it are numbered as if
// it had not been listed.
TEST_F(StampRun, ADocumentListedWithMorePagesThanARequestCarriesFailsAlone) {
  WritePdf(docs / "a.pdf", 2);
  WritePdf(docs / "huge.pdf", 1);
  WritePdf(docs / "b.pdf", 1);
  KeepOriginals();
  const std::vector<RunDocument> documents = {
      Listed(docs / "a.pdf", 0, 2),
      Listed(docs / "huge.pdf", 1, std::numeric_limits<std::int32_t>::max()),
      Listed(docs / "b.pdf", 2, 1)};
  RunJob job(Settings(""), documents, PageReporter(), *pool);
  RunToEnd(job);

  const QString text = page.Log();
  EXPECT_TRUE(text.contains("000001-000002  " + PathText(docs / "a.pdf") + "\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("000003-000003  " + PathText(docs / "b.pdf") + "\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Error while stamping " + PathText(docs / "huge.pdf") +
                            ":\r\nThe stamp request of this document's 2147483647 pages would be "
                            "longer than the 268435456 bytes that an engine accepts.\r\n"))
      << text.toStdString();
  EXPECT_NE(PageText(docs / "b.pdf", 1).find("ABC000003"), std::string::npos);
  EXPECT_TRUE(SameBytes(docs / "huge.pdf", Original("huge.pdf")));
  EXPECT_EQ(page.received.back().message, WM_WORKER_FINISHED);
}

// A cancel in mid-run: every document is either stamped, renamed and logged, or untouched;
// an undo run cancelled likewise reports each document it changed.
TEST_F(StampRun, ACancelLeavesEachDocumentWholeAndLogged) {
  // Enough documents that five engines cannot stamp them all while the window's thread, slow
  // under a sanitizer, takes in the first renames.
  constexpr int kCount = 120;
  const std::vector<RunDocument> documents = NumberedDocuments(kCount, 3);
  // The third rename makes the user press Cancel.
  list.on_message = [&](const Received&) {
    if (list.received.size() == 3) page.state.Cancel();
  };
  RunJob job(Settings("[doc-number]-stamped"), documents, PageReporter(), *pool);
  RunToEnd(job);

  const QString run_log = page.Log();
  EXPECT_TRUE(run_log.endsWith("Canceled\r\n")) << run_log.toStdString();
  int stamped = 0;
  std::vector<RunDocument> to_undo;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = Name(i);
    const std::filesystem::path renamed = docs / StampedName(i);
    if (std::filesystem::exists(renamed)) {
      ++stamped;
      EXPECT_FALSE(std::filesystem::exists(docs / name));
      EXPECT_TRUE(QpdfAccepts(renamed));
      EXPECT_TRUE(run_log.contains(PathText(renamed))) << "stamped but not logged: " << name;
      to_undo.push_back(Listed(renamed, i, 3));
    } else {
      EXPECT_TRUE(SameBytes(docs / name, Original(name))) << name;
      EXPECT_FALSE(run_log.contains(PathText(docs / name))) << name;
    }
  }
  EXPECT_GE(stamped, 1);
  EXPECT_LT(stamped, kCount) << "the cancel came too late to show anything";
  EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(kCount)) << "stray files";

  // Undo, cancelled at its second rename back.
  page.received.clear();
  list.received.clear();
  page.state.Start();
  list.on_message = [&](const Received&) {
    if (list.received.size() == 2) page.state.Cancel();
  };
  RunJob undo(to_undo, PageReporter(), *pool);
  RunToEnd(undo);
  const QString undo_log = page.Log();
  std::size_t undone = 0;
  for (const RunDocument& document : to_undo) {
    const std::string name = Name(document.item_id);
    const QString sent = QString::fromStdU16String(document.path);
    if (std::filesystem::exists(docs / name)) {
      ++undone;
      EXPECT_TRUE(SameBytes(docs / name, Original(name))) << name;
      EXPECT_TRUE(undo_log.contains("Removed Bates numbers from " + sent + ".")) << name;
    } else {
      EXPECT_TRUE(QpdfAccepts(platform::utf16_to_bytes(document.path)));
      EXPECT_FALSE(undo_log.contains(sent)) << name;
    }
  }
  // A cancel that came after the last reply has nothing left to stop.
  if (undone < to_undo.size()) {
    EXPECT_TRUE(undo_log.endsWith("Canceled\r\n")) << undo_log.toStdString();
  }
  EXPECT_GE(undone, 2u);
  EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(kCount)) << "stray files";
}

// An engine killed in mid-run: its document fails, the others are stamped, every file is
// valid, and the pool is back at five engines with no process left behind.
TEST_F(StampRun, AnEngineKilledMidRunFailsOnlyItsDocument) {
  constexpr int kCount = 20;
  const std::vector<RunDocument> documents = NumberedDocuments(kCount, 2);
  const std::set<pid_t> engines_before = ChildProcesses();
  pid_t killed = 0;
  list.on_message = [&](const Received&) {
    if (list.received.size() != 2) return;
    for (pid_t pid : ChildProcesses())
      if (engines_before.contains(pid)) {
        killed = pid;
        engines.insert(pid);
        ::kill(pid, SIGKILL);
        break;
      }
  };
  RunJob job(Settings("[doc-number]-stamped"), documents, PageReporter(), *pool);
  RunToEnd(job);
  list.on_message = nullptr;
  ASSERT_NE(killed, 0);

  // Each file is untouched, or stamped and whole: one whose engine died half way through its
  // save was taken back by the engine that opened it after.
  std::vector<RunDocument> to_undo;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = Name(i);
    const std::filesystem::path renamed = docs / StampedName(i);
    if (std::filesystem::exists(renamed)) {
      EXPECT_TRUE(QpdfAccepts(renamed)) << name;
      to_undo.push_back(Listed(renamed, i, 2));
    } else if (!SameBytes(docs / name, Original(name))) {
      // The engine died after its save and before its rename.
      EXPECT_TRUE(QpdfAccepts(docs / name)) << name;
      to_undo.push_back(Listed(docs / name, i, 2));
    }
  }
  EXPECT_GE(to_undo.size(), static_cast<std::size_t>(kCount - 5));
  EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(kCount)) << "stray files";

  RunJob undo(to_undo, PageReporter(), *pool);
  RunToEnd(undo);
  for (int i = 0; i < kCount; ++i)
    EXPECT_TRUE(SameBytes(docs / Name(i), Original(Name(i)))) << Name(i);
  // Five engines again, each lent once.
  std::vector<std::uint64_t> lent;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) lent.push_back(AcquireWithin());
  for (std::uint64_t id : lent) pool->release(id);
}

// Every engine of the pool dies half way through its first save. Each document comes out of the
// run byte for byte as it went in, and nothing is left beside it: the engine that opens it
// after takes the half-written update back.
TEST_F(StampRun, ASaveCutShortByItsEnginesDeathIsTakenBackBeforeTheRunEnds) {
  constexpr int kCount = 3;
  // An engine started under the limit may take over the journal file of one that died, whose
  // record stays: the limit leaves room for a record of each engine, and the pages make every
  // update larger than that room, so that each engine dies at its append, not at its record.
  constexpr int kPages = 100;
  const std::vector<RunDocument> documents = NumberedDocuments(kCount, kPages);
  std::uintmax_t largest = 0;
  for (int i = 0; i < kCount; ++i)
    largest = std::max(largest, std::filesystem::file_size(docs / Name(i)));
  pool.reset();
  {
    // Room for the updates' journal records, not for an update. Engines
    // that replace the dead ones start without the limit.
    numerel_test::ScopedFileSizeLimit limit(
        std::max<std::uintmax_t>(largest, std::uintmax_t{EnginePool::kEngineCount} * 1024) + 200);
    StartPool(et::engine_binary(), EnginePool::kEngineCount);
  }
  // Every engine idle before the run, so that each document goes to one started under the
  // limit: engines connect when they get to it, and a replacement of one that already died
  // could otherwise come before the last of them.
  std::vector<std::uint64_t> ready;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) ready.push_back(AcquireWithin());
  for (const std::uint64_t id : ready) pool->release(id);
  RunJob job(Settings(), documents, PageReporter(), *pool);
  RunToEnd(job);

  const QString run_log = page.Log();
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(Name(i));
    char unused[32];
    std::snprintf(unused, sizeof unused, "%06d-%06d", kPages * i + 1, kPages * (i + 1));
    EXPECT_TRUE(run_log.contains("Error while stamping " + PathText(docs / Name(i)) + ":\r\n" +
                                 unused +
                                 " not used: The engine closed its pipe before it replied. The "
                                 "part of the stamp it had saved was taken back; the document "
                                 "is as it was."))
        << run_log.toStdString();
    EXPECT_TRUE(SameBytes(docs / Name(i), Original(Name(i))));
  }
  std::set<std::string> names;
  for (int i = 0; i < kCount; ++i) names.insert(Name(i));
  EXPECT_EQ(FolderNames(), names);
}

// A JPEG and a three-frame Group 4 scan from ImageMagick go through the same run and back; the
// stamped scan is still a bilevel Group 4 file that Pillow reads, every frame of it.
TEST_F(StampRun, ImagesAreStampedRenamedAndUndone) {
  et::make_image({"-size", "300x200", "xc:white"}, docs / "photo.jpg");
  et::make_image(
      {"-size", "200x300", "xc:white", "xc:gray", "xc:white", "-monochrome", "-compress", "Group4"},
      docs / "scan.tif");
  ASSERT_EQ(et::identify_frame_count(docs / "scan.tif"), 3u);
  KeepOriginals();
  std::vector<RunDocument> documents{Listed(docs / "photo.jpg", 0, 1),
                                     Listed(docs / "scan.tif", 1, 3)};
  RunJob job(Settings(), documents, PageReporter(), *pool);
  RunToEnd(job);
  EXPECT_EQ(page.Log(), "000001-000001  " + PathText(docs / "D1.jpg") + "\r\n000002-000004  " +
                            PathText(docs / "D2.tif") + "\r\n");
  EXPECT_EQ(et::identify_frame_count(docs / "D2.tif"), 3u);
  const et::ToolRun frames =
      et::run_tool("/usr/bin/python3", {"-c",
                                        "import sys; from PIL import Image, ImageSequence\n"
                                        "image = Image.open(sys.argv[1])\n"
                                        "print(' '.join(f'{f.mode}:{f.info.get(\"compression\")}' "
                                        "for f in ImageSequence.Iterator(image)))",
                                        (docs / "D2.tif").string()});
  EXPECT_EQ(frames.exit_code, 0) << frames.output;
  EXPECT_EQ(frames.output, "1:group4 1:group4 1:group4\n");
  EXPECT_FALSE(SameBytes(docs / "D1.jpg", Original("photo.jpg")));

  page.received.clear();
  std::vector<RunDocument> stamped{Listed(docs / "D1.jpg", 0, 1), Listed(docs / "D2.tif", 1, 3)};
  RunJob undo(stamped, PageReporter(), *pool);
  RunToEnd(undo);
  EXPECT_TRUE(SameBytes(docs / "photo.jpg", Original("photo.jpg")));
  EXPECT_TRUE(SameBytes(docs / "scan.tif", Original("scan.tif")));
}

// Documents that finish out of order (a slow image first, a long PDF listed with one page in
// the middle, so that later documents are saved before its count is known) come out of five
// engines exactly as out of one: the same log, CSV, names, notices and numbers, and an undo
// that gives every byte back.
TEST_F(StampRun, FiveEnginesReportExactlyWhatOneEngineReports) {
  et::make_image({"-size", "2400x1800", "plasma:fractal"}, docs / "a.jpg");
  struct Doc {
    std::string name;
    int pages, listed;
  };
  const std::vector<Doc> pdfs = {{"b.pdf", 2, 2}, {"c.pdf", 1, 1}, {"d.pdf", 300, 1},
                                 {"e.pdf", 3, 3}, {"f.pdf", 1, 1}, {"g.pdf", 2, 2},
                                 {"h.pdf", 1, 1}, {"i.pdf", 4, 4}, {"j.pdf", 1, 1}};
  std::vector<RunDocument> documents{Listed(docs / "a.jpg", 0, 1)};
  for (const Doc& doc : pdfs) {
    WritePdf(docs / doc.name, doc.pages);
    documents.push_back(Listed(docs / doc.name, static_cast<int>(documents.size()), doc.listed));
  }
  KeepOriginals();

  struct Result {
    QString log, undo_log;
    std::string csv;
    std::set<std::string> names;
    std::vector<std::string> notices, pages;
  };
  const auto run_with = [&](int engine_count) {
    Result result;
    pool.reset();
    StartPool(et::engine_binary(), engine_count);
    page.received.clear();
    list.received.clear();
    RunJob job(Settings(), documents, PageReporter(), *pool);
    RunToEnd(job);
    result.log = page.Log();
    result.csv = job.CsvText();
    result.names = FolderNames();
    std::vector<RunDocument> stamped;
    for (const auto& notice : list.Of(WM_LIST_DOCUMENT_RENAMED)) {
      result.notices.push_back(std::to_string(notice.renamed_item) + " " +
                               platform::utf16_to_bytes(notice.new_path));
      stamped.push_back({&list, notice.renamed_item, notice.new_path,
                         documents[static_cast<std::size_t>(notice.renamed_item)].page_count});
    }
    for (int i = 2; i <= 10; ++i) {
      const std::filesystem::path file = docs / ("D" + std::to_string(i) + ".pdf");
      const int pages =
          std::filesystem::exists(file) ? pdfs[static_cast<std::size_t>(i - 2)].pages : 0;
      result.pages.push_back(pages == 0 ? "missing"
                                        : PageText(file, 1) + "|" + PageText(file, pages));
      if (pages != 0) {
        EXPECT_TRUE(QpdfAccepts(file)) << file;
      }
    }
    page.received.clear();
    RunJob undo(stamped, PageReporter(), *pool);
    RunToEnd(undo);
    result.undo_log = page.Log();
    for (const auto& entry : std::filesystem::directory_iterator(dir / "originals"))
      EXPECT_TRUE(SameBytes(docs / entry.path().filename(), entry.path())) << entry.path();
    return result;
  };
  const Result five = run_with(EnginePool::kEngineCount);
  const Result one = run_with(1);
  // A long document is named as its stamp starts, which is sooner with more engines; the rest
  // of the log is the same.
  const QString long_start = "Stamping " + PathText(docs / "d.pdf") + " (300 pages)...\r\n";
  const auto without_starts = [&](QString log) { return log.remove(long_start); };
  EXPECT_EQ(without_starts(five.log), without_starts(one.log));
  for (const QString& log : {five.log, one.log}) EXPECT_EQ(log.count(long_start), 1);
  EXPECT_EQ(five.csv, one.csv);
  EXPECT_EQ(five.names, one.names);
  EXPECT_EQ(five.notices, one.notices);
  EXPECT_EQ(five.pages, one.pages);
  EXPECT_EQ(five.undo_log, one.undo_log);
  // The one-engine run is the list's order; its numbers follow the long document's true count.
  EXPECT_TRUE(one.log.startsWith("000001-000001  " + PathText(docs / "D1.jpg") + "\r\n"))
      << one.log.toStdString();
  EXPECT_TRUE(one.log.contains("000005-000304  " + PathText(docs / "D4.pdf")))
      << one.log.toStdString();
  EXPECT_EQ(one.pages.back(), "ABC000316|ABC000316");
}

// An engine that stops answering (SIGSTOP) cannot hold a run past Cancel: the run ends within
// the silence bound. The stamp or the undo in flight on it is logged as failed with the
// engine's silence, the engine killed and reaped, and its document is as it was or whole.
TEST_F(StampRun, ASilentEngineCannotHoldUpACancel) {
  using Clock = std::chrono::steady_clock;
  constexpr int kCount = 12;
  const std::vector<RunDocument> documents = NumberedDocuments(kCount, 2);
  const QString kSilentLine = "The engine did not answer in time and was stopped.\r\n";
  pool->setSilenceBound(std::chrono::milliseconds(1000));
  // Stops one idle engine; the run is lent every engine at once.
  const auto stop_an_engine = [&] {
    const std::uint64_t id = AcquireWithin();
    const pid_t pid = EnginePid(id);
    pool->release(id);
    EXPECT_EQ(::kill(pid, SIGSTOP), 0);
    return pid;
  };
  // Given up, the engine was killed and reaped before the run ended.
  const auto expect_it_gone = [&](pid_t pid) { EXPECT_FALSE(ChildProcesses().contains(pid)); };
  // The silent engine never answers, so the run cannot end before the cancel.
  const auto run_and_cancel = [&](RunJob& job) {
    job.Start();
    numdesk_test::RunEventLoopFor(std::chrono::milliseconds(500));
    const Clock::time_point canceled = Clock::now();
    page.state.Cancel();
    EXPECT_TRUE(numdesk_test::WaitUntil([&] { return !page.Of(WM_WORKER_FINISHED).empty(); },
                                        std::chrono::seconds(60)));
    const auto stopping = Clock::now() - canceled;
    return stopping;
  };

  const pid_t stopped = stop_an_engine();
  RunJob job(Settings("[doc-number]-stamped"), documents, PageReporter(), *pool);
  const auto stamp_stop = run_and_cancel(job);
  EXPECT_LT(stamp_stop, EnginePool::kSilenceBound) << "the cancel waited for the silent engine";
  const QString stamp_log = page.Log();
  EXPECT_TRUE(stamp_log.endsWith("Canceled\r\n")) << stamp_log.toStdString();
  EXPECT_EQ(stamp_log.count(kSilentLine), 1) << stamp_log.toStdString();
  expect_it_gone(stopped);
  // Every document is listed for the undo, stamped or not, so that there are more documents
  // than engines and the silent one is lent one too, however few the cancel let through.
  std::vector<RunDocument> to_undo;
  for (int i = 0; i < kCount; ++i) {
    if (std::filesystem::exists(docs / StampedName(i))) {
      EXPECT_TRUE(QpdfAccepts(docs / StampedName(i))) << i;
      to_undo.push_back(Listed(docs / StampedName(i), i, 2));
    } else {
      EXPECT_TRUE(SameBytes(docs / Name(i), Original(Name(i)))) << i;
      to_undo.push_back(Listed(docs / Name(i), i, 2));
    }
  }

  page.received.clear();
  list.received.clear();
  page.state.Start();
  const pid_t silent = stop_an_engine();
  RunJob undo(to_undo, PageReporter(), *pool);
  const auto undo_stop = run_and_cancel(undo);
  const QString undo_log = page.Log();
  EXPECT_TRUE(undo_log.endsWith("Canceled\r\n")) << undo_log.toStdString();
  EXPECT_EQ(undo_log.count(kSilentLine), 1) << undo_log.toStdString();
  expect_it_gone(silent);
  for (const RunDocument& document : to_undo) {
    const int i = document.item_id;
    if (std::filesystem::exists(docs / Name(i)))
      EXPECT_TRUE(SameBytes(docs / Name(i), Original(Name(i)))) << i;
    else
      EXPECT_TRUE(QpdfAccepts(docs / StampedName(i))) << i;
  }
  EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(kCount)) << "stray files";
}

// The engine that the first save of a run goes to, and the name the save was to give its
// document; when `stop_at_save` is set, the engine is stopped (SIGSTOP) just before the save
// reaches it.
std::atomic<bool> save_claimed{false};
std::atomic<bool> stop_at_save{false};
std::atomic<pid_t> engine_at_save{0};
std::string save_name;

void NoteTheFirstSave(const FramedRequest& framed, pid_t engine) {
  const numerel::RequestWrapper request = framed.Decode();
  if (request.uri() != "/nmv/save" || engine <= 0 || save_claimed.exchange(true)) return;
  save_name = platform::utf16_to_bytes(OsStringToWide(request.save().file_path()));
  if (stop_at_save) ::kill(engine, SIGSTOP);
  engine_at_save = engine;
}

// An engine that does not finish its save cannot hold a run past Cancel: its save is given the
// silence bound from the cancel, the engine is then killed and reaped, the document opened
// once more (which takes back a half-written update), and the log and the CSV say what the
// file holds then, as its bytes show. Two ways: the engine stopped (SIGSTOP) just before the
// save reaches it, so that nothing was written; and stopped once its document has begun to
// grow, with part of a long update written. Every other document is stamped and whole, or
// untouched.
TEST_F(StampRun, AnEngineThatDoesNotFinishItsSaveIsStoppedAndItsDocumentToldAsItIs) {
  using Clock = std::chrono::steady_clock;
  const QString kTakenBack =
      "The engine did not answer in time and was stopped. The part of the stamp it had saved "
      "was taken back; the document is as it was.";
  const QString kUntouched =
      "The engine did not answer in time and was stopped. It had saved nothing; the document is "
      "as it was.";
  struct Case {
    const char* name;
    bool stop;  // else stopped in the middle of writing
    int count;  // documents
    int pages;  // each
  };
  // A save of 20,000 pages writes its update in many parts: stopped between two of them.
  const Case cases[] = {{"stopped", true, 12, 2}, {"cut", false, 1, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(docs);
    std::filesystem::remove_all(dir / "originals");
    std::filesystem::create_directories(docs);
    page.received.clear();
    page.state.Start();
    const std::vector<RunDocument> documents = NumberedDocuments(c.count, c.pages);
    pool->setSilenceBound(std::chrono::milliseconds(1000));
    struct Observing {
      explicit Observing(bool stop) {
        save_claimed = false;
        stop_at_save = stop;
        engine_at_save = 0;
        SetRequestWriteObserver(&NoteTheFirstSave);
      }
      // An engine still stopped when the test fails runs again, so that it can end.
      ~Observing() {
        SetRequestWriteObserver(nullptr);
        if (const pid_t engine = engine_at_save.exchange(0); engine > 0) ::kill(engine, SIGCONT);
      }
    } observing(c.stop);
    RunJob job(Settings("[doc-number]-stamped"), documents, PageReporter(), *pool);
    job.Start();
    // Canceled in any case: without a cancel the run would wait for the stopped engine.
    EXPECT_TRUE(numdesk_test::WaitUntil([] { return engine_at_save.load() != 0; },
                                        std::chrono::seconds(120)));
    if (!c.stop) {
      const std::filesystem::path writing =
          docs / Name(std::stoi(std::filesystem::path(save_name).filename().string()) - 1);
      const std::uintmax_t before = std::filesystem::file_size(Original(writing.filename()));
      const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
      std::error_code error;
      while (std::filesystem::file_size(writing, error) <= before && !error && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      ASSERT_FALSE(error) << "the save ended before it could be stopped: " << error.message();
      ::kill(engine_at_save.load(), SIGSTOP);
    }
    const Clock::time_point canceled = Clock::now();
    page.state.Cancel();
    ASSERT_TRUE(numdesk_test::WaitUntil([&] { return !page.Of(WM_WORKER_FINISHED).empty(); },
                                        std::chrono::seconds(120)));
    EXPECT_LT(Clock::now() - canceled, EnginePool::kSilenceBound)
        << "the cancel waited for the engine";
    const pid_t engine = engine_at_save.load();
    ASSERT_GT(engine, 0);
    EXPECT_FALSE(ChildProcesses().contains(engine)) << "the engine was killed and reaped";

    // "<n>-stamped.pdf" is the name of document n - 1.
    const std::string saved_as = std::filesystem::path(save_name).filename().string();
    const int at_save = std::stoi(saved_as) - 1;
    ASSERT_EQ(saved_as, StampedName(at_save));
    const std::filesystem::path original = docs / Name(at_save);
    const std::filesystem::path renamed = docs / StampedName(at_save);
    const QString run_log = page.Log();
    const std::string rows = CsvRowsAsRead(job.CsvText(), dir / "log.csv");
    EXPECT_TRUE(run_log.endsWith("Canceled\r\n")) << run_log.toStdString();
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%06d-%06d", c.pages * at_save + 1,
                  c.pages * (at_save + 1));
    // What the log says of the document is what the file holds.
    if (std::filesystem::exists(renamed)) {
      EXPECT_FALSE(c.stop) << "a stopped engine saved nothing";
      EXPECT_TRUE(QpdfAccepts(renamed));
      EXPECT_NE(PageText(renamed, 1).find("ABC" + std::string(numbers).substr(0, 6)),
                std::string::npos);
      EXPECT_TRUE(run_log.contains(PathText(renamed))) << run_log.toStdString();
      EXPECT_NE(rows.find(renamed.string()), std::string::npos) << rows;
    } else {
      ASSERT_TRUE(std::filesystem::exists(original));
      const bool as_it_was = SameBytes(original, Original(Name(at_save)));
      const QString why = run_log.contains(kTakenBack) ? kTakenBack : kUntouched;
      if (c.stop) EXPECT_EQ(why, kUntouched);
      // Part of the update was on the disk when the engine stopped.
      if (!c.stop && as_it_was) EXPECT_EQ(why, kTakenBack);
      if (as_it_was) {
        EXPECT_TRUE(run_log.contains("Error while stamping " + PathText(original) + ":\r\n" +
                                     numbers + " not used: " + why + "\r\n"))
            << run_log.toStdString();
        EXPECT_NE(rows.find("\n||" + original.string() + "||" + numbers +
                            " not used: " + why.toStdString() + "\n"),
                  std::string::npos)
            << rows;
      } else {
        // Stamped whole without its new name: logged as stamped where it is.
        EXPECT_TRUE(QpdfAccepts(original));
        EXPECT_NE(PageText(original, 1).find("ABC" + std::string(numbers).substr(0, 6)),
                  std::string::npos);
        EXPECT_TRUE(run_log.contains(PathText(original))) << run_log.toStdString();
        EXPECT_FALSE(run_log.contains("Error while stamping " + PathText(original)))
            << run_log.toStdString();
      }
    }

    for (int i = 0; i < c.count; ++i) {
      if (i == at_save) continue;
      SCOPED_TRACE(Name(i));
      if (std::filesystem::exists(docs / StampedName(i))) {
        EXPECT_FALSE(std::filesystem::exists(docs / Name(i)));
        EXPECT_TRUE(QpdfAccepts(docs / StampedName(i)));
        EXPECT_TRUE(run_log.contains(PathText(docs / StampedName(i))));
      } else {
        EXPECT_TRUE(SameBytes(docs / Name(i), Original(Name(i))));
        EXPECT_FALSE(run_log.contains(PathText(docs / Name(i))));
      }
    }
    EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(c.count)) << "stray files";
  }
}

// The engines that the cancel test stops (SIGSTOP) as requests reach them: the image's, at its
// stamp (let go after the cancel, so that its document is in flight across it), and the third
// document's, at its stamp, for good. Then a save of a document after the third.
std::atomic<pid_t> image_engine{0};
std::atomic<pid_t> silent_engine{0};
std::atomic<bool> later_save{false};

std::string RequestedName(const numerel::OsString& path) {
  return std::filesystem::path(platform::utf16_to_bytes(OsStringToWide(path))).filename().string();
}

void StopAtTheImageAndTheThirdDocument(const FramedRequest& framed, pid_t engine) {
  const numerel::RequestWrapper request = framed.Decode();
  if (engine <= 0) return;
  if (request.uri() == "/nmv/stamp") {
    const std::string name = RequestedName(request.stamp().file_path());
    std::atomic<pid_t>& stopped = name == "a.jpg" ? image_engine : silent_engine;
    if ((name == "a.jpg" || name == "doc2.pdf") && stopped.load() == 0) {
      ::kill(engine, SIGSTOP);
      stopped = engine;
    }
  } else if (request.uri() == "/nmv/save" && image_engine != 0 && silent_engine != 0) {
    // "<n>-stamped.pdf" is the new name of document n - 1.
    const std::string name = RequestedName(request.save().file_path());
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && std::stoi(name) > 3)
      later_save = true;
  }
}

// Cancel with an image in flight, an engine that stays silent and later documents already
// being saved: nothing new is sent, and every document already sent is finished. The log and
// the CSV skip none: each document up to the last one saved is saved, or has its line and row
// that say which numbers it leaves unused and why; the documents after it are untouched and
// not named.
TEST_F(StampRun, ACancelFinishesEveryDocumentSentAndExplainsEveryGap) {
  constexpr int kCount = 16;
  et::make_image({"-size", "600x400", "plasma:fractal"}, docs / "a.jpg");
  std::vector<RunDocument> documents{Listed(docs / "a.jpg", 0, 1)};
  for (int i = 1; i < kCount; ++i) {
    WritePdf(docs / Name(i), 2);
    documents.push_back(Listed(docs / Name(i), i, 2));
  }
  KeepOriginals();
  pool->setSilenceBound(std::chrono::milliseconds(5000));
  // Every engine idle before the run, so that the first five stamps go out together.
  std::vector<std::uint64_t> ready;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) ready.push_back(AcquireWithin());
  for (const std::uint64_t id : ready) pool->release(id);
  struct Observing {
    Observing() {
      image_engine = silent_engine = 0;
      later_save = false;
      SetRequestWriteObserver(&StopAtTheImageAndTheThirdDocument);
    }
    ~Observing() { SetRequestWriteObserver(nullptr); }
  } observing;

  RunJob job(Settings("[doc-number]-stamped"), documents, PageReporter(), *pool);
  job.Start();
  // Canceled in any case: the silent engine would hold the run for ever.
  EXPECT_TRUE(numdesk_test::WaitUntil([] { return later_save.load(); }, std::chrono::seconds(60)));
  page.state.Cancel();
  for (const pid_t engine : {image_engine.load(), silent_engine.load()})
    if (engine > 0) stopped_engines.push_back(engine);
  ASSERT_GT(image_engine.load(), 0);
  ASSERT_EQ(::kill(image_engine.load(), SIGCONT), 0);
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return !page.Of(WM_WORKER_FINISHED).empty(); },
                                      std::chrono::seconds(60)));

  const auto new_name = [](int i) {
    return std::to_string(i + 1) + (i == 0 ? "-stamped.jpg" : "-stamped.pdf");
  };
  int last_saved = -1;
  for (int i = 0; i < kCount; ++i)
    if (std::filesystem::exists(docs / new_name(i))) last_saved = i;
  ASSERT_GT(last_saved, 2) << page.Log().toStdString();
  const std::string silence = "The engine did not answer in time and was stopped.";
  QString expected_log;
  std::string expected_rows = "Bates|Number|File|New Name (if renamed) |Error (if any)\n";
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    const std::filesystem::path listed = docs / (i == 0 ? "a.jpg" : Name(i));
    const std::string original = listed.filename().string();
    const int first = i == 0 ? 1 : 2 * i, last = i == 0 ? 1 : 2 * i + 1;
    char range[32];
    std::snprintf(range, sizeof range, "%06d-%06d", first, last);
    if (i == 2 || i > last_saved) {
      EXPECT_TRUE(SameBytes(listed, Original(original)));
      EXPECT_FALSE(std::filesystem::exists(docs / new_name(i)));
      if (i > last_saved) continue;
      const std::string why = std::string(range) + " not used: " + silence;
      expected_log += "Error while stamping " + PathText(listed) + ":\r\n" +
                      QString::fromStdString(why) + "\r\n";
      expected_rows += "||" + listed.string() + "||" + why + "\n";
      continue;
    }
    const std::filesystem::path saved = docs / new_name(i);
    EXPECT_FALSE(std::filesystem::exists(listed));
    if (i == 0)
      EXPECT_EQ(et::identify_frame_count(saved), 1u);
    else
      EXPECT_TRUE(QpdfAccepts(saved));
    expected_log += QString(range) + "  " + PathText(saved) + "\r\n";
    const std::string begin(range, 6), end(range + 7, 6);
    expected_rows += begin + "|" + end + "|" + listed.string() + "|" + saved.string() + "|\n";
  }
  expected_log += "Canceled\r\n";
  EXPECT_EQ(page.Log(), expected_log);
  EXPECT_EQ(CsvRowsAsRead(job.CsvText(), dir / "log.csv"), expected_rows);
  EXPECT_EQ(FolderNames().size(), static_cast<std::size_t>(kCount)) << "stray files";
}

// A pool that has no engine and will never get one: each document fails with the pool's
// reason and both runs end instead of waiting.
TEST(RunWithoutEngines, EachDocumentFailsAndTheRunEnds) {
  et::TempDir dir;
  et::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().string()};
  EnginePool pool(dir / "no-engine", EnginePool::kEngineCount);
  numdesk_test::RecordingWindow page;
  std::vector<RunDocument> documents{{nullptr, 0, u"/x/a.pdf", 1}, {nullptr, 1, u"/x/b.pdf", 2}};
  for (const bool stamp : {true, false}) {
    SCOPED_TRACE(stamp);
    page.received.clear();
    auto reporter = std::make_unique<ProgressReporter>(&page, ProgressReporter::Mode::kAppend);
    std::unique_ptr<RunJob> job =
        stamp ? std::make_unique<RunJob>(Settings(), documents, std::move(reporter), pool)
              : std::make_unique<RunJob>(documents, std::move(reporter), pool);
    job->Start();
    ASSERT_TRUE(numdesk_test::WaitUntil([&] { return !page.Of(WM_WORKER_FINISHED).empty(); }));
    const QString log = page.Log();
    const QString verb = stamp ? "stamping" : "removing Bates numbers from";
    EXPECT_TRUE(log.startsWith("Error while " + verb + " /x/a.pdf:\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Error while " + verb + " /x/b.pdf:\r\n")) << log.toStdString();
    EXPECT_EQ(log.count("Error while"), 2) << log.toStdString();
    if (stamp) {
      EXPECT_TRUE(job->CsvText().find("\n,,/x/a.pdf,,") != std::string::npos) << job->CsvText();
    }
  }
}

}  // namespace
}  // namespace numdesk::testing
