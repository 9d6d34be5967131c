// Every PDF the machine ships, the PDF library's fuzzing seeds and qpdf's own forms of a sample:
// each one that qpdf reads cleanly is stamped on every page (dodged), labelled and saved, and
// must still read cleanly, show the stamp on its first page and keep its page count.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine_fixtures.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

std::vector<std::filesystem::path> pdfs_below(const std::filesystem::path& folder, bool any_name) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file() && (any_name || it->path().extension() == ".pdf"))
      found.push_back(it->path());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(StampCorpus, EveryCleanFileStaysCleanAfterAStamp) {
  TempDir dir;
  std::vector<std::filesystem::path> sources = pdfs_below("/usr/share/doc", false);
  if (const char* source = std::getenv("NUMEREL_SOURCE_DIR")) {
    const auto seeds =
        pdfs_below(std::filesystem::path(source) / "quirepdf/fuzz/corpus/document", true);
    sources.insert(sources.end(), seeds.begin(), seeds.end());
  }
  const std::vector<std::string> forms[] = {{"--object-streams=generate"}, {"--linearize"}};
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    const auto made = dir / fmt::format("form-{}.pdf", i);
    qpdf_rewrite(five_page_sample(i == 0), forms[i], made);
    sources.push_back(made);
  }

  int stamped = 0;
  for (std::size_t n = 0; n < sources.size(); ++n) {
    const auto file = dir / fmt::format("copy-{}.pdf", n);
    std::filesystem::copy_file(sources[n], file, std::filesystem::copy_options::overwrite_existing);
    const std::optional<unsigned> pages = qpdf_page_count(file);
    const bool encrypted = run_tool("qpdf", {"--is-encrypted", file.string()}).exit_code == 0;
    if (!pages || *pages == 0 || encrypted || !qpdf_checks_clean(file)) continue;
    SCOPED_TRACE(sources[n]);

    std::vector<numerel::StampSpec> specs;
    std::vector<std::string> labels;
    for (unsigned page = 1; page <= *pages; ++page) {
      specs.push_back(stamp_spec(fmt::format("CORPUS{:05}", page), numerel::BottomRight, true));
      labels.push_back(fmt::format("CORPUS{:05}", page));
    }
    const numerel::StampResponse response = stamp_and_save(stamp_request(file, specs, labels));
    EXPECT_EQ(response.page_stamped_count(), *pages);
    EXPECT_TRUE(qpdf_checks_clean(file));
    EXPECT_EQ(qpdf_page_count(file), pages);
    EXPECT_NE(page_text(file, 1).find("CORPUS00001"), std::string::npos);
    ++stamped;
  }
  RecordProperty("stamped", stamped);
  EXPECT_GE(stamped, 2);
}

}  // namespace
}  // namespace numerengine::testing
