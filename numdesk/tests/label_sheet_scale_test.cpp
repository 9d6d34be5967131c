// Label sheets of many labels: the pages drawn as before, memory that does not grow with the
// label count, a size bound that holds, and files that every reader takes.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "label_sheet_fixture.hpp"
#include "labels/label_sheet_size.hpp"
#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"
#include "stamp/location_bits.hpp"
#include "vitrel/text_writer.hpp"

namespace numdesk {
namespace {

std::string ToolOut(const std::vector<std::string>& arguments) {
  const auto run = numerel_test::run_tool_capturing(arguments);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  return run.out;
}

// Every page's content stream, one after another, as pikepdf reads them.
constexpr const char* kContentsProbe = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
sys.stdout.buffer.write(b"".join(page.Contents.read_raw_bytes() for page in pdf.pages))
)py";

// The options of bench/labels/label_sheet_bench.cpp, with which the expected contents were
// written before pages went to the file as they were filled.
StampOptions BenchOptions() { return NumberedOptions("L[bates-number:000001]"); }

TEST(LabelSheetScale, PagesAreDrawnByteForByteAsBefore) {
  numerel_test::TempDir folder;
  const struct {
    std::size_t paper;
    std::uint32_t labels;
    const char* expected;
  } cases[] = {{0, 100, "paper0_100.contents"}, {13, 70, "paper13_70.contents"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto file = folder.path() / "sheet.pdf";
    WriteSheet(file, BenchOptions(), LabelPapers()[c.paper].layout, {{u"/docs/doc1.pdf", c.labels}},
               kLabelsAlongRows);
    ExpectQpdfClean(file);
    const std::string contents = ToolOut({"/usr/bin/python3", "-c", kContentsProbe, file.string()});
    std::ifstream in(std::filesystem::path(LABEL_FIXTURES) / c.expected, std::ios::binary);
    ASSERT_TRUE(in) << c.expected;
    const std::string expected = (std::ostringstream() << in.rdbuf()).str();
    EXPECT_EQ(contents.size(), expected.size());
    EXPECT_TRUE(contents == expected) << "the content streams differ";
  }
}

struct BenchRun {
  std::uint64_t peak_kib;
  std::uint64_t file_bytes;
};

// The benchmark program in a process of its own, with the sanitizer's quarantine off so that
// its peak memory is what the writer holds.
BenchRun RunBench(const std::filesystem::path& file, std::uint32_t labels) {
  const std::string out = ToolOut({"env", "ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0",
                                   LABEL_SHEET_BENCH, file.string(), std::to_string(labels)});
  std::smatch peak;
  EXPECT_TRUE(std::regex_search(out, peak, std::regex(R"("peak_kib": (\d+))"))) << out;
  return {peak.empty() ? 0 : std::stoull(peak[1]), std::filesystem::file_size(file)};
}

// Pages leave memory once they are written: ten times the labels take no more memory (they
// took some 160 bytes a label when every page stayed until the save).
TEST(LabelSheetScale, MemoryStaysFlatAsTheLabelCountGrows) {
  numerel_test::TempDir folder;
  const BenchRun small = RunBench(folder.path() / "small.pdf", 8000);
  const BenchRun large = RunBench(folder.path() / "large.pdf", 80000);
  ExpectQpdfClean(folder.path() / "large.pdf");
  EXPECT_GT(large.file_bytes, 9 * small.file_bytes);
  EXPECT_LT(large.peak_kib, small.peak_kib + 2048)
      << "small " << small.peak_kib << " KiB, large " << large.peak_kib << " KiB";
}

// The bound that decides whether a sheet fits a PDF file holds over real sheets, and is not
// so loose that it refuses sheets far below the limit.
TEST(LabelSheetScale, TheSizeBoundHoldsAndStaysClose) {
  numerel_test::TempDir folder;
  StampOptions alternating = BenchOptions();
  alternating.bates_text = "[file-name] [bates-number:0001] of [bates-count]";
  alternating.location_bits = kLocationBottom | kLocationRight;
  alternating.alternate = true;
  alternating.font_index = 0;
  const struct {
    StampOptions options;
    std::size_t paper;
    std::vector<std::uint32_t> pages;
  } cases[] = {{BenchOptions(), 0, {1000}},
               {BenchOptions(), 2, {1, 0, 7}},
               {alternating, 14, {950, 9990}},
               {alternating, 3, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("paper {} text {}", c.paper, c.options.bates_text));
    const auto file = folder.path() / "bound.pdf";
    const std::vector<LabelDocument> documents = Documents(c.pages);
    WriteSheet(file, c.options, LabelPapers()[c.paper].layout, documents, kLabelsAlongRows);
    StampSettings settings(c.options);
    settings.Context().SetNumber(TokenKind::kBatesCount,
                                 1 + static_cast<std::int64_t>(LabelCount(documents)));
    const SheetSizeBound bound = BoundSheetSize(settings, LabelPapers()[c.paper].layout, documents,
                                                c.options.distance_in_points);
    const std::uint64_t bytes = std::filesystem::file_size(file);
    EXPECT_GE(bound.Bytes(LabelCount(documents)), bytes);
    EXPECT_LE(bound.Bytes(LabelCount(documents)), 2 * bytes + 20000);
    const std::uint64_t most = bound.MaxLabels(Cos::TextWriter::kMaxOffset);
    EXPECT_LE(bound.Bytes(most), Cos::TextWriter::kMaxOffset);
    EXPECT_GT(bound.Bytes(most + 1), Cos::TextWriter::kMaxOffset);
  }
}

TEST(LabelSheetScale, TooManyLabelsAreRefusedBeforeTheFileIsTouched) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "refused.pdf";
  std::ofstream(file) << "untouched";
  StampSettings settings(BenchOptions());
  const LabelPaperLayout& layout = LabelPapers()[0].layout;
  const std::vector<LabelDocument> documents{{u"", 2'000'000'000u}};
  const std::uint64_t most =
      BoundSheetSize(settings, layout, documents, 3).MaxLabels(Cos::TextWriter::kMaxOffset);
  // Some 110 bytes a label: tens of millions fit, two billion do not.
  EXPECT_GT(most, 50'000'000u);
  EXPECT_LT(most, 100'000'000u);
  LabelSheetWriter writer(std::make_unique<StampSettings>(BenchOptions()), layout, documents,
                          platform::bytes_to_utf16(file.native()), kLabelsAlongRows);
  try {
    writer.Begin();
    ADD_FAILURE() << "not refused";
  } catch (const SheetTooLargeError& error) {
    EXPECT_STREQ(error.what(), fmt::format("This sheet would be larger than a PDF file can be: at "
                                           "most {} labels.",
                                           most)
                                   .c_str());
  }
  EXPECT_EQ(numerel_test::read_file(file), "untouched");
}

// A sheet made while pages get labels carries a page-label tree that says how page 0 is
// labelled, which every reader needs.
TEST(LabelSheetScale, ReadersTakeTheSheetAndItsPageLabels) {
  numerel_test::TempDir folder;
  const auto file = folder.path() / "labelled.pdf";
  StampOptions options = BenchOptions();
  options.page_label_pattern = "P[bates-number]";
  WriteSheet(file, options, LabelPapers()[0].layout, {{u"/docs/doc1.pdf", 250}}, kLabelsAlongRows);
  ExpectQpdfClean(file);
  const std::string info = ToolOut({"pdfinfo", file.string()});
  EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
  const std::string labels = ToolOut(
      {"/usr/bin/python3", "-c",
       "import sys, pypdf; r = pypdf.PdfReader(sys.argv[1]); print(len(r.pages), r.page_labels)",
       file.string()});
  EXPECT_EQ(labels, "4 ['1', '2', '3', '4']\n");
}

}  // namespace
}  // namespace numdesk
