// Page counting: PDF counts as the page tree's root states them (checked against qpdf), image
// frames as ImageMagick lists them (checked against identify), and each failure's code.
#include "server/count_pages.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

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

TEST(CountPages, TheStatedCountIsReadNotCounted) {
  TempDir dir;
  const struct {
    const char* count;
    std::vector<std::string> extra;
    long long expected;
  } cases[] = {
      {"12", {}, 12},            // the tree holds 2
      {"-3", {}, 0},
      {"7.9", {}, 7},
      {"100 0 R", {"9"}, 9},     // an indirect count is followed
      // more pages than the file has bytes: a count the file cannot hold, never wrapped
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
  testing::write_file(dir / "no-root.pdf", "%PDF-1.4\ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n");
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
  for (const char* name : {"document.txt", "document.docx", "document", "document.", ".pdf",
                           "document.pdf.bak"}) {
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
  for (const char* name : {"single.jpg", "capitals.JPE", "five.tif", "mixed-case.Tiff", "three.TIF"}) {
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
