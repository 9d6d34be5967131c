/*
 * Tests clamping conversions: a double becomes an integer by dropping its fraction toward zero,
 * values beyond the type's range give its limit, and NaN gives 0; integer add, multiply and
 * narrowing stop at the type's limits instead of wrapping.
 */
#include "platform/saturate.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Saturate, FloatToInteger) {
  EXPECT_EQ(saturating_cast<std::uint64_t>(-3.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint64_t>(3.9), 3u);
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  // 18446744073709551616 is 2^64, one past the largest uint64; it is still clamped, not wrapped to
  // 0.
  EXPECT_EQ(saturating_cast<std::uint64_t>(18446744073709551616.0),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(kNaN), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(1e10), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(kInf), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(-kInf), 0u);
  // Truncation is toward zero: -2.7 gives -2, not -3.
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.7), -2);
  EXPECT_EQ(saturating_cast<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
  // 9.3e18 is above the int64 maximum of about 9.22e18.
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint16_t>(65535.9), 65535);
}

TEST(Saturate, IntegerArithmetic) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(saturating_add(kMax - 1, 5), kMax);
  EXPECT_EQ(saturating_add(2, 3), 5u);
  EXPECT_EQ(saturating_mul(kMax / 2, 3), kMax);
  EXPECT_EQ((saturating_narrow<std::uint32_t>(std::uint64_t{1} << 40)), 4294967295u);
  // A negative value narrowed to an unsigned type gives 0.
  EXPECT_EQ((saturating_narrow<std::uint16_t>(-5)), 0);
}

}  // namespace
}  // namespace platform
