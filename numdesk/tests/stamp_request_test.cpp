// The "/nmv/stamp" request that the stamp settings build for each document.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/frame.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

using Texts = std::vector<std::string>;
using Locations = std::vector<numerel::Location>;

Locations StampLocations(const numerel::RequestWrapper& wrapper) {
  Locations locations;
  for (const auto& spec : wrapper.stamp().stamp_specs()) locations.push_back(spec.location());
  return locations;
}

Texts Labels(const numerel::RequestWrapper& wrapper) {
  Texts labels;
  for (const auto& label : wrapper.stamp().page_labels()) labels.push_back(label.label());
  return labels;
}

// The process's data size in bytes, as /proc/self/status gives it.
std::uint64_t DataBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmData:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// Builds the request in a child allowed `headroom` more bytes of data than it has; the text of
// its refusal, or what went wrong instead.
std::string RefusalWithin(const std::string& bates_text, std::int32_t pages,
                          std::uint64_t headroom) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string text = "built";
    const rlimit limit{DataBytes() + headroom, DataBytes() + headroom};
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) text = "no limit";
    try {
      StampSettings settings(BatesOptions(bates_text));
      numerel::RequestWrapper request;
      BuildStampRequest(settings, u"/d/sparse.pdf", pages, request);
    } catch (const RequestTooLongException& error) {
      text = error.what();
    } catch (const std::exception& error) {
      text = std::string("failed: ") + error.what();
    }
    const auto written = ::write(out[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fmt::format("the child ended with status {:#x}", status);
  return text;
}

TEST(StampRequest, AlternatingStampsAcrossTwoDocuments) {
  StampOptions options = BatesOptions("ABC000001");
  options.alternate = true;
  options.dodge = true;
  StampSettings settings(options);
  numerel::RequestWrapper request;
  request.set_id("left over");
  request.mutable_count_pages();
  BuildStampRequest(settings, u"/d/one.pdf", 3, request);

  EXPECT_EQ(request.id(), "");
  EXPECT_EQ(request.uri(), "/nmv/stamp");
  ASSERT_TRUE(request.has_stamp());
  EXPECT_EQ(StampTexts(request), (Texts{"ABC000001", "ABC000002", "ABC000003"}));
  EXPECT_EQ(StampLocations(request),
            (Locations{numerel::BottomRight, numerel::BottomLeft, numerel::BottomRight}));
  for (const auto& spec : request.stamp().stamp_specs()) {
    EXPECT_EQ(spec.font_size_in_points(), 12.0F);
    EXPECT_EQ(spec.distance_in_points(), 18.0F);
    EXPECT_TRUE(spec.dodge());
  }
  EXPECT_EQ(request.stamp().font(), "Times-Roman");
  EXPECT_EQ(request.stamp().page_labels_size(), 0);
  EXPECT_EQ(request.stamp().vkmt_bates_num_begin(), "000001");
  EXPECT_EQ(request.stamp().vkmt_bates_num_end(), "000003");

  // Every document starts at the base location.
  BuildStampRequest(settings, u"/d/two.pdf", 2, request);
  EXPECT_EQ(StampTexts(request), (Texts{"ABC000004", "ABC000005"}));
  EXPECT_EQ(StampLocations(request), (Locations{numerel::BottomRight, numerel::BottomLeft}));
}

TEST(StampRequest, FirstPagesOnlyStampsOnePagePerDocument) {
  StampOptions options = BatesOptions("ABC000001");
  options.first_pages_only = true;
  options.alternate = true;
  options.page_label_pattern = "[bates-number]";
  StampSettings settings(options);
  numerel::RequestWrapper request;
  BuildStampRequest(settings, u"/d/one.pdf", 3, request);
  EXPECT_EQ(StampTexts(request), (Texts{"ABC000001"}));
  EXPECT_EQ(Labels(request), (Texts{"1"}));
  EXPECT_EQ(request.stamp().vkmt_bates_num_begin(), "1");
  EXPECT_EQ(request.stamp().vkmt_bates_num_end(), "1");

  BuildStampRequest(settings, u"/d/two.pdf", 5, request);
  EXPECT_EQ(StampTexts(request), (Texts{"ABC000002"}));
  EXPECT_EQ(StampLocations(request), (Locations{numerel::BottomRight}));
  EXPECT_EQ(request.stamp().vkmt_bates_num_begin(), "2");
  EXPECT_EQ(request.stamp().vkmt_bates_num_end(), "2");

  // A document without pages takes no number: the next one starts where it did.
  BuildStampRequest(settings, u"/d/empty.pdf", 0, request);
  EXPECT_EQ(request.stamp().stamp_specs_size(), 0);
  BuildStampRequest(settings, u"/d/three.pdf", 1, request);
  EXPECT_EQ(StampTexts(request), (Texts{"ABC000003"}));
}

TEST(StampRequest, PageLabels) {
  struct Case {
    std::string pattern;
    Texts labels;
  };
  for (const Case& c : {
           // The label pattern has its own width: none.
           Case{"[bates-number]", {"1", "2", "3"}},
           Case{"[bates-number:0000]", {"0001", "0002", "0003"}},
           Case{"Ex. [page-number] of [page-count]", {"Ex. 1 of 3", "Ex. 2 of 3", "Ex. 3 of 3"}},
           // A label that renders empty adds no entry.
           Case{"[no-bates-number]", {}},
           Case{"", {}},
       }) {
    StampOptions options = BatesOptions("ABC000001");
    options.page_label_pattern = c.pattern;
    StampSettings settings(options);
    numerel::RequestWrapper request;
    BuildStampRequest(settings, u"/d/one.pdf", 3, request);
    EXPECT_EQ(Labels(request), c.labels) << c.pattern;
    EXPECT_EQ(StampTexts(request).size(), 3U) << c.pattern;
  }
}

TEST(StampRequest, NoBatesNumberGivesNoRange) {
  StampSettings settings(BatesOptions("[no-bates-number]  CONFIDENTIAL 2024"));
  numerel::RequestWrapper request;
  BuildStampRequest(settings, u"/d/one.pdf", 2, request);
  EXPECT_EQ(StampTexts(request), (Texts{"CONFIDENTIAL 2024", "CONFIDENTIAL 2024"}));
  EXPECT_EQ(request.stamp().vkmt_bates_num_begin(), "");
  EXPECT_EQ(request.stamp().vkmt_bates_num_end(), "");
}

// A sparse file can state eleven million pages in 12 KB. Such a count is refused from the
// bytes each page adds before anything is built: building first would take gigabytes.
TEST(StampRequest, ACountThatCannotFitIsRefusedBeforeItTakesMemory) {
  const struct {
    std::string bates_text;
    std::int32_t pages;
  } cases[] = {
      {"ABC000001", 11'000'000},
      {"ABC000001 of [page-count]", 9'000'000},
      // Unpadded numbers grow from one digit to eight.
      {"[bates-number]", 13'000'000},
      {"ABC000001", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) {
    const std::string text = RefusalWithin(c.bates_text, c.pages, std::uint64_t{96} << 20);
    EXPECT_EQ(text, fmt::format("The stamp request of this document's {} pages would be longer "
                                "than the 268435456 bytes that an engine accepts.",
                                c.pages))
        << c.bates_text;
  }
}

// A listed page count that no real document has (a lying file, an edited list) must not grow
// a request past what an engine reads: such a document is refused before its request is built
// whole, and takes no Bates numbers from the documents after it.
TEST(StampRequest, ARequestLongerThanAnEngineReadsIsRefused) {
  const std::string long_text = "ABC000001 " + std::string(64 * 1024, 'x');
  struct Case {
    std::string bates_text;
    std::int32_t pages;
    bool refused;
  };
  for (const Case& c : {
           Case{"ABC000001", std::numeric_limits<std::int32_t>::max(), true},
           Case{long_text, 8000, true},   // about 512 MiB of stamp texts
           Case{long_text, 1000, false},  // about 64 MiB: built
       }) {
    StampSettings settings(BatesOptions(c.bates_text));
    numerel::RequestWrapper request;
    if (c.refused) {
      try {
        BuildStampRequest(settings, u"/d/huge.pdf", c.pages, request);
        ADD_FAILURE() << c.pages << " pages were not refused";
      } catch (const RequestTooLongException& error) {
        EXPECT_NE(std::string(error.what()).find(std::to_string(c.pages) + " pages"),
                  std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("268435456 bytes"), std::string::npos);
      }
      EXPECT_FALSE(request.has_stamp()) << c.pages;
    } else {
      BuildStampRequest(settings, u"/d/large.pdf", c.pages, request);
      EXPECT_EQ(request.stamp().stamp_specs_size(), c.pages);
      EXPECT_LE(request.ByteSizeLong(), platform::kMaxRequestLength);
    }
    // The next document numbers on as if the refused one had never come.
    BuildStampRequest(settings, u"/d/next.pdf", 2, request);
    ASSERT_EQ(request.stamp().stamp_specs_size(), 2) << c.pages;
    const std::int64_t first = c.refused ? 1 : 1 + c.pages;
    EXPECT_EQ(request.stamp().vkmt_bates_num_begin(), fmt::format("{:06}", first)) << c.pages;
    EXPECT_EQ(request.stamp().stamp_specs(0).location(), numerel::BottomRight) << c.pages;
  }
}

TEST(StampRequest, LocationBitsMapOntoTheSixPlaces) {
  struct Case {
    std::int32_t bits;
    numerel::Location location;
  };
  for (const Case& c : {
           Case{kLocationTop, numerel::TopCenter},
           Case{kLocationTop | kLocationLeft, numerel::TopLeft},
           Case{kLocationTop | kLocationRight, numerel::TopRight},
           Case{kLocationBottom | kLocationLeft, numerel::BottomLeft},
           Case{kLocationBottom | kLocationRight, numerel::BottomRight},
           Case{kLocationBottom, numerel::BottomCenter},
           // Anything else is bottom centre too.
           Case{0, numerel::BottomCenter},
           Case{kLocationLeft, numerel::BottomCenter},
           Case{kLocationTop | kLocationBottom, numerel::BottomCenter},
           Case{kLocationTop | kLocationLeft | kLocationRight, numerel::BottomCenter},
       }) {
    EXPECT_EQ(LocationFromBits(c.bits), c.location) << c.bits;
  }
}

TEST(StampRequest, FontIsTheStandardNameOfTheIndex) {
  struct Case {
    std::int32_t index;
    std::string name;
  };
  for (const Case& c :
       {Case{0, "Times-Roman"}, Case{3, "Times-BoldItalic"}, Case{4, "Helvetica"},
        Case{7, "Helvetica-BoldOblique"}, Case{8, "Courier"}, Case{11, "Courier-BoldOblique"}}) {
    StampOptions options = BatesOptions("ABC000001");
    options.font_index = c.index;
    options.font_size_in_points = 10.5;
    StampSettings settings(options);
    numerel::RequestWrapper request;
    BuildStampRequest(settings, u"/d/one.pdf", 1, request);
    EXPECT_EQ(request.stamp().font(), c.name);
    EXPECT_EQ(request.stamp().stamp_specs(0).font_size_in_points(), 10.5F);
  }
}

}  // namespace
}  // namespace numdesk
