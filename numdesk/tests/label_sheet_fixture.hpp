#pragma once
// Label sheets written as the label thread writes them: Begin, NextLabel until false, Save.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labels/label_papers.hpp"
#include "labels/label_sheet_writer.hpp"
#include "numerel_test/tool_run.hpp"
#include "platform/utf8.hpp"
#include "stamp/location_bits.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

struct SheetRun {
  std::int64_t labels_drawn = 0;  // NextLabel calls that returned true
  std::string bytes;              // the file as written
};

// Documents named "doc1.pdf", "doc2.pdf" ... with these page counts.
inline std::vector<LabelDocument> Documents(const std::vector<std::uint32_t>& page_counts) {
  std::vector<LabelDocument> documents;
  for (std::size_t i = 0; i < page_counts.size(); ++i)
    documents.push_back(
        {u"/docs/doc" + platform::bytes_to_utf16(std::to_string(i + 1)) + u".pdf", page_counts[i]});
  return documents;
}

// Numbered labels at the top left, 3 points in, in Helvetica 9.
inline StampOptions NumberedOptions(std::string bates_text) {
  StampOptions options;
  options.bates_text = std::move(bates_text);
  options.location_bits = kLocationTop | kLocationLeft;
  options.distance_in_points = 3;
  options.font_index = 4;  // Helvetica
  options.font_size_in_points = 9;
  return options;
}

inline SheetRun WriteSheet(const std::filesystem::path& file, const StampOptions& options,
                           const LabelPaperLayout& layout,
                           const std::vector<LabelDocument>& documents, std::int32_t flag) {
  LabelSheetWriter writer(std::make_unique<StampSettings>(options), layout, documents,
                          platform::bytes_to_utf16(file.native()), flag);
  // The run page's run-level numbers.
  writer.Settings().Context().SetNumber(TokenKind::kBatesCount, 1 + writer.TotalLabels());
  writer.Begin();
  SheetRun run;
  while (writer.NextLabel()) ++run.labels_drawn;
  writer.Save();
  std::ifstream in(file, std::ios::binary);
  run.bytes = (std::ostringstream() << in.rdbuf()).str();
  return run;
}

inline void ExpectQpdfClean(const std::filesystem::path& file) {
  const auto check = numerel_test::run_tool_capturing({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
}

}  // namespace numdesk
