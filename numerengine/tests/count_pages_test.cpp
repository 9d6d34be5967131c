// Page counting: PDF counts as the page tree's root states them (checked against qpdf), image
// frames as ImageMagick lists them (checked against identify), and each failure's code.
#include "server/count_pages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "dense_pdf.hpp"
#include "engine_fixtures.hpp"
#include "server/os_string.hpp"

namespace numerengine::server {
namespace {

using testing::TempDir;

HandlerResult<numerel::CountPagesResponse> count(const std::filesystem::path& path) {
  numerel::CountPagesRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(path);
  return count_file_pages(request);
}

// The count, or the error code as a negative number, for compact expectations.
long long outcome(const std::filesystem::path& path) {
  auto result = count(path);
  return result ? static_cast<long long>(result->page_count())
                : -static_cast<long long>(result.error().code()) - 1;
}
long long error_outcome(numerel::ErrorCode code) { return -static_cast<long long>(code) - 1; }

TEST(CountPages, PdfFormsAgreeWithQpdf) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> options;
  } forms[] = {
      {"classic.pdf", {}},
      {"object-streams.pdf", {"--object-streams=generate"}},
      {"linearized.pdf", {"--linearize"}},
      {"CAPITALS.PDF", {"--object-streams=generate"}},
      {"with.several.dots.Pdf", {}},
  };
  for (const auto& form : forms) {
    const auto path = dir / form.name;
    testing::qpdf_rewrite(testing::simple_pdf(7), form.options, path);
    const std::optional<unsigned> expected = testing::qpdf_page_count(path);
    ASSERT_TRUE(expected) << form.name;
    EXPECT_EQ(outcome(path), static_cast<long long>(*expected)) << form.name;
  }
}

// Cross-reference rows of 19 and 21 bytes (as in qpdf's no-space-in-xref.pdf and
// sci-notation.pdf) count as qpdf counts them; a count that is not there is named in plain
// words, with none of the library's type names.
TEST(CountPages, UnevenCrossReferenceRowsAndAMissingCount) {
  TempDir dir;
  const std::string simple = testing::simple_pdf(3);
  const std::size_t table = simple.find("\nxref\n") + 1;
  const std::size_t trailer = simple.find("trailer", table);
  ASSERT_NE(trailer, std::string::npos);
  for (const char* end : {"\n", " \r\n", "\r\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    // Each row is its 18 bytes of fields and " \n"; the fields stay, the end changes.
    std::string rows = simple.substr(table, trailer - table);
    for (const char* keyword : {" f \n", " n \n"}) {
      const std::string from(keyword);
      const std::string to = from.substr(0, 2) + end;
      for (std::size_t at = rows.find(from); at != std::string::npos;
           at = rows.find(from, at + to.size()))
        rows.replace(at, from.size(), to);
    }
    const std::string pdf = simple.substr(0, table) + rows + simple.substr(trailer);
    // The offset of the table stays; only the bytes after it moved.
    const auto path = dir / "uneven.pdf";
    testing::write_file(path, pdf);
    const std::optional<unsigned> expected = testing::qpdf_page_count(path);
    ASSERT_TRUE(expected);
    EXPECT_EQ(outcome(path), static_cast<long long>(*expected));
  }

  const auto no_count = dir / "no-count.pdf";
  testing::write_file(no_count, testing::pdf_of_objects({"<</Type/Catalog/Pages 2 0 R>>",
                                                         "<</Type/Pages/Kids[3 0 R]>>",
                                                         "<</Type/Page/Parent 2 0 R>>"}));
  auto result = count(no_count);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), numerel::Corrupt);
  const std::string message = result.error().message().notes().at("message");
  EXPECT_EQ(message.find("u64"), std::string::npos) << message;
  EXPECT_NE(message.find("where it should hold a whole number, it holds nothing"),
            std::string::npos)
      << message;
}

TEST(CountPages, TheStatedCountIsReadNotCounted) {
  TempDir dir;
  const struct {
    const char* count;
    std::vector<std::string> extra;
    long long expected;
  } cases[] = {
      {"12", {}, 12},  // the tree holds 2
      {"-3", {}, 0},
      {"7.9", {}, 7},
      {"100 0 R", {"9"}, 9},  // an indirect count is followed
      // more pages than the file lists objects: a count the file cannot hold, never wrapped
      {"2000000000", {}, error_outcome(numerel::Corrupt)},
      {"4294967301", {}, error_outcome(numerel::Corrupt)},
      {"(12)", {}, error_outcome(numerel::Corrupt)},
      {"null", {}, error_outcome(numerel::Corrupt)},
  };
  for (const auto& c : cases) {
    const auto path = dir / "stated.pdf";
    testing::write_file(path, testing::pdf_with_count(2, c.count, c.extra));
    EXPECT_EQ(outcome(path), c.expected) << "/Count " << c.count;
  }
}

// Packed into object and cross-reference streams, a valid file holds more pages than bytes.
TEST(CountPages, DensePdfsAreCountedAsQpdfAndPdfinfoCountThem) {
  TempDir dir;
  for (const std::uint32_t pages : {200'000U, 1'000'000U}) {
    const auto path = dir / fmt::format("dense-{}.pdf", pages);
    const std::string bytes = testing::dense_pdf(pages, pages).bytes;
    testing::write_file(path, bytes);
    ASSERT_LT(bytes.size(), pages / 2);
    // Checking a million pages takes qpdf long; the smaller file shows that the packing is valid.
    if (pages == 200'000U) {
      const testing::ToolRun check = testing::run_tool("qpdf", {"--check", path.string()});
      EXPECT_EQ(check.exit_code, 0) << check.output;
    }
    EXPECT_EQ(testing::qpdf_page_count(path), pages);
    const testing::ToolRun info = testing::run_tool("pdfinfo", {path.string()});
    const std::size_t line = info.output.find("\nPages:");
    ASSERT_NE(line, std::string::npos) << info.output;
    EXPECT_EQ(std::stoul(info.output.substr(line + 7)), pages);
    EXPECT_EQ(outcome(path), static_cast<long long>(pages));
  }
}

// Writes `head`, leaves a hole of `gap` bytes that take no space on disk, then writes the
// classic cross-reference table of head's objects (numbered from 1) and the trailer.
void write_sparse_pdf(const std::filesystem::path& path, const std::string& head,
                      const std::vector<std::size_t>& offsets, std::size_t gap) {
  const std::size_t xref = head.size() + gap;
  std::string tail = fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (const std::size_t offset : offsets) tail += fmt::format("{:010} 00000 n \n", offset);
  tail += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                      offsets.size() + 1, xref);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(xref)),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// A count that no valid file can state, and files whose damage hides the count, are refused
// with what is wrong in the file.
TEST(CountPages, ImpossibleCountsAndDamagedFilesNameWhatIsWrong) {
  TempDir dir;
  const testing::DensePdf lying = testing::dense_pdf(200'000, 2'000'000);
  testing::write_file(dir / "lying.pdf", lying.bytes);
  // Six million numbers at one place (117 KB): one page, however many numbers lead to it.
  const std::string one_place = testing::one_place_pdf(6'000'000);
  ASSERT_LT(one_place.size(), 200'000u);
  testing::write_file(dir / "one-place.pdf", one_place);

  // Twelve megabytes that hold a few kilobytes: the size says nothing of the pages.
  std::string head = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (const char* body :
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 11000000 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}) {
    offsets.push_back(head.size());
    head += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
  }
  write_sparse_pdf(dir / "sparse.pdf", head, offsets, 12'000'000);
  struct stat sparse {};
  ASSERT_EQ(::stat((dir / "sparse.pdf").c_str(), &sparse), 0);
  ASSERT_GT(sparse.st_size, 11'000'000);
  ASSERT_LT(sparse.st_blocks * 512, 1'000'000) << "the file system keeps no holes";

  const std::string simple = testing::simple_pdf(2);
  const std::size_t startxref = simple.rfind("startxref");
  testing::write_file(dir / "no-offset.pdf", simple.substr(0, startxref) + "startxref\n%%EOF\n");
  testing::write_file(dir / "no-startxref.pdf", simple.substr(0, startxref));

  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"lying.pdf", fmt::format("the page tree claims 2000000 pages, but the file lists only {} "
                                "objects",
                                lying.objects)},
      {"sparse.pdf", "the page tree claims 11000000 pages, but the file lists only 3 objects"},
      // the catalog, the root, the page and the cross-reference stream
      {"one-place.pdf", "the page tree claims 6000000 pages, but the file lists only 4 objects"},
      {"no-offset.pdf", "the file has no cross-reference offset after startxref"},
      {"no-startxref.pdf",
       "the file has no startxref, so its cross-reference data cannot be found"},
  };
  for (const auto& c : cases) {
    auto result = count(dir / c.name);
    if (result) {
      ADD_FAILURE() << c.name << " counted " << result->page_count();
      continue;
    }
    EXPECT_EQ(result.error().code(), numerel::Corrupt) << c.name;
    const std::string message = result.error().message().notes().at("message");
    EXPECT_EQ(message.substr(0, message.find_last_not_of("\r\n") + 1), c.message) << c.name;
  }
}

TEST(CountPages, EncryptedPdfIsRefusedWithoutNotes) {
  TempDir dir;
  const auto path = dir / "encrypted.pdf";
  testing::qpdf_rewrite(testing::simple_pdf(3), {"--encrypt", "user", "owner", "256", "--"}, path);
  auto result = count(path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), numerel::Encrypted);
  EXPECT_TRUE(result.error().message().notes().empty());
}

TEST(CountPages, UnreadablePdfFiles) {
  TempDir dir;
  testing::write_file(dir / "text.pdf", "this is no PDF at all\n");
  testing::write_file(dir / "no-root.pdf",
                      "%PDF-1.4\ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n");
  std::filesystem::create_directory(dir / "folder.pdf");
  ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);

  EXPECT_EQ(outcome(dir / "missing.pdf"), error_outcome(numerel::NotFound));
  EXPECT_EQ(outcome(dir / "text.pdf"), error_outcome(numerel::Corrupt));
  EXPECT_EQ(outcome(dir / "folder.pdf"), error_outcome(numerel::Permission));
  // Refused at once: opening a FIFO must not wait for a writer.
  EXPECT_EQ(outcome(dir / "fifo.pdf"), error_outcome(numerel::Permission));

  auto missing = count(dir / "missing.pdf");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().notes().at("message").find("No such file or directory"),
            std::string::npos);
}

TEST(CountPages, OtherExtensionsAreUnknownWithoutBeingOpened) {
  TempDir dir;
  // A real PDF under other names: the name decides, not the content.
  for (const char* name :
       {"document.txt", "document.docx", "document", "document.", ".pdf", "document.pdf.bak"}) {
    testing::write_file(dir / name, testing::simple_pdf(1));
    auto result = count(dir / name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().code(), numerel::UnknownFileFormat) << name;
    EXPECT_TRUE(result.error().message().notes().empty()) << name;
  }
  // A request without a path.
  auto empty = count_file_pages(numerel::CountPagesRequest());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code(), numerel::UnknownFileFormat);
}

TEST(CountPages, ImageFramesAgreeWithIdentify) {
  TempDir dir;
  testing::make_image({"-size", "40x60", "xc:white"}, dir / "single.jpg");
  std::filesystem::copy(dir / "single.jpg", dir / "capitals.JPE");
  testing::make_image({"-size", "30x20", "xc:red", "xc:green", "xc:blue", "xc:black", "xc:white"},
                      dir / "five.tif");
  std::filesystem::copy(dir / "five.tif", dir / "mixed-case.Tiff");
  testing::make_image({"-size", "30x20", "xc:red", "xc:green", "xc:blue"}, dir / "three.TIF");
  for (const char* name :
       {"single.jpg", "capitals.JPE", "five.tif", "mixed-case.Tiff", "three.TIF"}) {
    const unsigned expected = testing::identify_frame_count(dir / name);
    EXPECT_EQ(outcome(dir / name), static_cast<long long>(expected)) << name;
  }
  EXPECT_EQ(outcome(dir / "five.tif"), 5);
}

TEST(CountPages, UnreadableImages) {
  TempDir dir;
  testing::write_file(dir / "text.jpg", "no image here\n");
  ASSERT_EQ(::mkfifo((dir / "fifo.tif").c_str(), 0600), 0);
  EXPECT_EQ(outcome(dir / "missing.jpg"), error_outcome(numerel::NotFound));
  EXPECT_EQ(outcome(dir / "text.jpg"), error_outcome(numerel::UnknownFileFormat));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(dir / "fifo.tif"), error_outcome(numerel::Permission));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace numerengine::server
