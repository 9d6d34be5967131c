#pragma once
// The lengths of a stamp request (font sizes and distances) that the stamp's coordinates can
// be written with.
#include <optional>

#include "server/error.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// Content numbers are written as 32-bit floats without an exponent. A float holds every whole
// number up to 2^24 exactly; beyond that a length is no longer written as asked, and the
// coordinates made from it (positions, the text's width, the dodge) soon have more digits
// than a PDF number may: 1e30 would be written as 31 digits.
inline constexpr double kLargestStampLength = 16777216.0;

// BadRequest for the first spec whose font size or distance is not within
// ±kLargestStampLength (NaN included); nullopt when all are.
std::optional<numerlib::server::Error> unwritable_length(const numerel::StampRequest& request);

}  // namespace numerengine::server
