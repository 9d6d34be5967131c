// The desktop's memory while one large document is stamped through a real engine: its stamp
// request is written page by page, so that beyond the request's own bytes a page takes a few
// bytes at most, and all of it is given back once the run has ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "dense_pdf.hpp"
#include "engine_client.hpp"
#include "engine_fixtures.hpp"

namespace numdesk::testing {
namespace {

namespace et = numerengine::testing;

std::uint64_t Value(const std::string& out, const std::string& key) {
  std::smatch found;
  if (!std::regex_search(out, found, std::regex("(^|\n)" + key + ": (\\d+)"))) {
    ADD_FAILURE() << "no " << key << " in:\n" << out;
    return 0;
  }
  return std::stoull(found[2]);
}

// 100,000 pages: under the sanitizer a million take the engine too long (the release build's
// probe stamps a million in under two minutes, its peak some 25 MB above where it started).
// The probe runs with the sanitizer's quarantine off, so that memory freed is memory given
// back.
TEST(StampMemory, ALargeDocumentTakesFewBytesAPageBeyondItsRequestAndGivesThemBack) {
#if defined(NUMEREL_TSAN)
  GTEST_SKIP() << "ThreadSanitizer's allocator keeps what is freed: memory is measured elsewhere";
#endif
  constexpr std::uint32_t kPages = 100'000;
  et::TempDir dir;
  et::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().string()};
  et::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
  et::ScopedEnv log{"NUMERENGINE_LOG", "error"};
  const std::filesystem::path large = dir / "large.pdf";
  const std::filesystem::path small = dir / "small.pdf";
  et::write_file(large, et::dense_pdf(kPages, kPages).bytes);
  et::write_file(small, et::simple_pdf(1));

  // A text long enough that what the request holds stands well above what a run leaves in
  // the allocator's hands whatever it sends.
  const et::ToolRun run = et::run_tool(
      "env", {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0", STAMP_MEMORY_PROBE,
              et::engine_binary().string(), small.string(), large.string(), std::to_string(kPages),
              "CONFIDENTIAL ABC000001 SUBJECT TO PROTECTIVE ORDER"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Stamped whole: the run log's row has the document's range, and the last page its number.
  EXPECT_NE(run.output.find("\n000001," + std::to_string(kPages) + "," + large.string() + ",,\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(et::qpdf_page_count(large), kPages);
  const std::string last = std::to_string(kPages);
  EXPECT_NE(et::run_tool("pdftotext", {"-f", last, "-l", last, large.string(), "-"})
                .output.find("CONFIDENTIAL ABC" + last + " SUBJECT TO PROTECTIVE ORDER"),
            std::string::npos);

  const auto kib = [&](const std::string& key) {
    return 1024.0 * static_cast<double>(Value(run.output, key));
  };
  const double before = kib("rss_before_kib");
  const double peak = kib("peak_kib");
  const double after = kib("rss_after_kib");
  const auto request = static_cast<double>(Value(run.output, "request_bytes"));
  // Some 65 bytes a page are sent; each of them was held once, and little else: besides a
  // few MiB that any run takes whatever its size, the peak stands a few bytes a page above
  // the request.
  EXPECT_GE(request, 60.0 * kPages);
  constexpr double kAnyRun = 4 << 20;
  const double beyond = (peak - before - request - kAnyRun) / kPages;
  EXPECT_LE(beyond, 24.0) << run.output;
  // Given back: what stays is not the request, nor any part of its pages.
  EXPECT_LE(after - before, kAnyRun) << run.output;
  RecordProperty("peak_above_start_bytes", std::to_string(peak - before));
  RecordProperty("request_bytes", std::to_string(request));
  RecordProperty("after_above_start_bytes", std::to_string(after - before));
}

}  // namespace
}  // namespace numdesk::testing
