#include "patterns/number_format.hpp"

#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace numdesk {
namespace {

std::string Written(NumberFormat format) {
  std::ostringstream out;
  WriteZeroPadded(out, format);
  return out.str();
}

// fmt's sign-aware zero padding is the reference: the sign first, the width counting it.
TEST(WriteZeroPadded, PadsLikeSignAwareZeroFill) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{7}, std::int64_t{123}, std::int64_t{-5}, kMin, kMax}) {
    for (const std::int32_t width : {-3, 0, 1, 3, 6, 25}) {
      const std::string expected =
          width > 0 ? fmt::format("{:0{}}", value, width) : fmt::format("{}", value);
      EXPECT_EQ(Written({value, width}), expected) << value << " width " << width;
    }
  }
  EXPECT_EQ(Written({123, 6}), "000123");
  EXPECT_EQ(Written({-5, 4}), "-005");
}

TEST(WriteZeroPadded, IgnoresTheStreamsOwnWidthAndFill) {
  std::ostringstream out;
  out << std::setw(10) << std::setfill('x');
  WriteZeroPadded(out, {42, 4});
  EXPECT_EQ(out.str(), "0042");
}

}  // namespace
}  // namespace numdesk
