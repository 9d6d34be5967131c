#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/log.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests stay quiet unless a level is asked for; log::Capture admits what a test checks.
  if (std::getenv(platform::log::kLevelVariable) == nullptr)
    platform::log::set_max_level(platform::log::Level::Off);
  else
    platform::log::init_from_environment();
  return RUN_ALL_TESTS();
}
