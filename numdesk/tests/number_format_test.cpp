/*
 * Checks ZeroPadded against fmt's sign-aware zero fill over every pairing of six values, including
 * both int64 extremes, with six widths, including zero and negative ones, then checks that
 * AppendZeroPadded writes after the text the string already holds.
 */
#include "patterns/number_format.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace numdesk {
namespace {


// fmt's sign-aware zero padding is the reference: the sign first, the width counting it.
TEST(ZeroPadded, PadsLikeSignAwareZeroFill) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{7}, std::int64_t{123}, std::int64_t{-5}, kMin, kMax}) {
    for (const std::int32_t width : {-3, 0, 1, 3, 6, 25}) {
      const std::string expected =
          width > 0 ? fmt::format("{:0{}}", value, width) : fmt::format("{}", value);
      EXPECT_EQ(ZeroPadded({value, width}), expected) << value << " width " << width;
    }
  }
  EXPECT_EQ(ZeroPadded({123, 6}), "000123");
  EXPECT_EQ(ZeroPadded({-5, 4}), "-005");
}

TEST(ZeroPadded, AppendsBehindWhatTheTextHolds) {
  std::string out = "ABC";
  AppendZeroPadded(out, {42, 6});
  // -7 in width 3 gives "-07", because the sign takes one of the three places.
  AppendZeroPadded(out, {-7, 3});
  EXPECT_EQ(out, "ABC000042-07");
}

}  // namespace
}  // namespace numdesk
