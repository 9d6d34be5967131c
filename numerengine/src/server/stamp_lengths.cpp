/*
 * Checks the font size and distance of each stamp spec against the writable limit, and reports the
 * first value that exceeds it.
 */
#include "server/stamp_lengths.hpp"

#include <fmt/format.h>

#include <cmath>

namespace numerengine::server {
namespace {

bool writable(float length) {
  return std::fabs(static_cast<double>(length)) <= kLargestStampLength;  // false for NaN
}

}  // namespace

std::optional<numerlib::server::Error> unwritable_length(const numerel::StampRequest& request) {
  for (const numerel::StampSpec& spec : request.stamp_specs()) {
    // Within each spec the font size is checked before the distance, so the error names whichever
    // one fails first in that order.
    for (const auto& [what, length] : {std::pair{"font size", spec.font_size_in_points()},
                                       std::pair{"distance", spec.distance_in_points()}}) {
      if (!writable(length))
        return numerlib::server::Error::bad_request(
            fmt::format("The {} {} is beyond {} points.", what, length, kLargestStampLength));
    }
  }
  // An empty spec list passes.
  return std::nullopt;
}

}  // namespace numerengine::server
