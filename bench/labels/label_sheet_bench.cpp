// Writes a label sheet of N labels on a paper (by default the first, of 80 labels), as the label
// thread does, and prints its time and the process's peak memory as one line of JSON. With a
// page-label pattern the sheet is made as while the Rename page has one (an empty one: none);
// a Bates text, point size and distance replace the labels' own, for a review by eye.
//   label_sheet_bench OUTPUT.pdf LABELS [PAPER [PAGE_LABEL_PATTERN [TEXT POINTS DISTANCE]]]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "labels/label_papers.hpp"
#include "labels/label_sheet_writer.hpp"
#include "platform/utf8.hpp"
#include "stamp/location_bits.hpp"
#include "stamp/stamp_settings.hpp"

int main(int argc, char** argv) {
  const unsigned long paper = argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
  if (argc < 3 || argc == 6 || argc == 7 || argc > 8 || paper >= numdesk::kLabelPaperCount) {
    std::fprintf(stderr,
                 "usage: %s OUTPUT.pdf LABELS [PAPER from 0 to %zu [PAGE_LABEL_PATTERN "
                 "[TEXT POINTS DISTANCE]]]\n",
                 argv[0], numdesk::kLabelPaperCount - 1);
    return 2;
  }
  const std::string output = argv[1];
  const auto labels = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));

  numdesk::StampOptions options;
  options.bates_text = "L[bates-number:000001]";
  options.location_bits = numdesk::kLocationTop | numdesk::kLocationLeft;
  options.distance_in_points = 3;
  options.font_index = 4;  // Helvetica
  options.font_size_in_points = 9;
  if (argc >= 5) options.page_label_pattern = argv[4];
  if (argc == 8) {
    options.bates_text = argv[5];
    options.font_size_in_points = std::strtod(argv[6], nullptr);
    options.distance_in_points = std::strtod(argv[7], nullptr);
  }

  const auto start = std::chrono::steady_clock::now();
  numdesk::LabelSheetWriter writer(
      std::make_unique<numdesk::StampSettings>(options), numdesk::LabelPapers()[paper].layout,
      {{u"/docs/doc1.pdf", labels}}, platform::bytes_to_utf16(output), numdesk::kLabelsAlongRows);
  writer.Settings().Context().SetNumber(numdesk::TokenKind::kBatesCount, 1 + writer.TotalLabels());
  writer.Begin();
  while (writer.NextLabel()) {
  }
  writer.Save();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("{\"seconds\": %.6f, \"peak_kib\": %ld}\n", seconds.count(), usage.ru_maxrss);
  return 0;
}
