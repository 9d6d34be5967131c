// Every PDF the machine ships (Debian's documentation) and the PDF library's fuzzing seeds:
// the engine's count agrees with qpdf wherever qpdf reads the file without warnings, and the
// others end in an answer, never a crash or a hang (a sanitizer build and ctest's time limit
// watch for those).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine_fixtures.hpp"
#include "server/count_pages.hpp"
#include "server/os_string.hpp"

namespace numerengine::server {
namespace {

std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder, bool only_pdf) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    if (!only_pdf || it->path().extension() == ".pdf") found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

HandlerResult<numerel::CountPagesResponse> count(const std::filesystem::path& path) {
  numerel::CountPagesRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(path);
  return count_file_pages(request);
}

TEST(PdfCorpus, CountsAgreeWithQpdfOnEveryReadableFile) {
  std::vector<std::filesystem::path> pdfs = files_below("/usr/share/doc", true);
  // The fuzzing seeds have no extension of their own.
  testing::TempDir seeds;
  if (const char* source = std::getenv("NUMEREL_SOURCE_DIR")) {
    int n = 0;
    for (const auto& seed :
         files_below(std::filesystem::path(source) / "quirepdf/fuzz/corpus/document", false)) {
      const auto copy = seeds / ("seed-" + std::to_string(n++) + ".pdf");
      std::filesystem::copy_file(seed, copy);
      pdfs.push_back(copy);
    }
  }
  // And forms made here, so that the comparison never runs empty.
  const std::vector<std::string> forms[] = {
      {}, {"--object-streams=generate"}, {"--linearize"}, {"--qdf"}};
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    const auto made = seeds / ("made-" + std::to_string(i) + ".pdf");
    testing::qpdf_rewrite(testing::simple_pdf(static_cast<int>(3 + i)), forms[i], made);
    pdfs.push_back(made);
  }
  int compared = 0;
  for (const auto& pdf : pdfs) {
    const auto result = count(pdf);
    const std::optional<unsigned> expected = testing::qpdf_page_count(pdf);
    if (!expected) continue;
    const bool encrypted =
        testing::run_tool("qpdf", {"--is-encrypted", pdf.string()}).exit_code == 0;
    if (encrypted) {
      ASSERT_FALSE(result) << pdf;
      EXPECT_EQ(result.error().code(), numerel::Encrypted) << pdf;
    } else {
      ASSERT_TRUE(result) << pdf << ": " << result.error().text();
      EXPECT_EQ(result->page_count(), *expected) << pdf;
    }
    ++compared;
  }
  RecordProperty("compared", compared);
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace numerengine::server
