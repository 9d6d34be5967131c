#pragma once
// Stamp settings as most stamp tests start: Times-Roman at 12 points, 18 points from the edge,
// bottom right, no labels and no new names.
#include <string>
#include <string_view>
#include <vector>

#include "stamp/location_bits.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

inline StampOptions BatesOptions(std::string bates_text) {
  StampOptions options;
  options.bates_text = std::move(bates_text);
  options.location_bits = kLocationBottom | kLocationRight;
  options.distance_in_points = 18;
  options.font_size_in_points = 12;
  return options;
}

// The "/nmv/stamp" request that `settings` writes for a document, read back as a message.
inline void BuildStampRequest(StampSettings& settings, std::u16string_view path,
                              std::int32_t page_count, numerel::RequestWrapper& request) {
  request = settings.BuildStampRequest(path, page_count).Decode();
}

// The stamp texts of a built "/nmv/stamp" request, in page order.
inline std::vector<std::string> StampTexts(const numerel::RequestWrapper& wrapper) {
  std::vector<std::string> texts;
  for (const auto& spec : wrapper.stamp().stamp_specs()) texts.push_back(spec.text());
  return texts;
}

}  // namespace numdesk
