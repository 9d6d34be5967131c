#include <csignal>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "vitrel/assert.hpp"
#include "vitrel/refcptr.hpp"

namespace Cos {
namespace {

volatile std::sig_atomic_t traps = 0;
void count_trap(int) { traps = traps + 1; }

// Stands in for a debugger that resumes after the trap: the handler then returns.
class ResumedTrap {
 public:
  ResumedTrap() { m_previous = std::signal(SIGTRAP, count_trap); }
  ~ResumedTrap() { std::signal(SIGTRAP, m_previous); }
  ResumedTrap(const ResumedTrap&) = delete;
  ResumedTrap& operator=(const ResumedTrap&) = delete;

 private:
  void (*m_previous)(int) = SIG_DFL;
};

TEST(CosAssertHandler, PrintsTheFileAndLineOfTheCheckThenTraps) {
  ResumedTrap resumed;
  traps = 0;
  testing::internal::CaptureStderr();
  const int line = __LINE__ + 1;
  VITREL_ASSERT(1 + 1 == 3);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, std::string("Assertion failed in ") + __FILE__ + ", line " +
                         std::to_string(line) + ":\n1 + 1 == 3\n");
  EXPECT_EQ(traps, 1);
  VITREL_ASSERT(2 + 2 == 4);
  EXPECT_EQ(traps, 1);
}

TEST(CosAssertHandler, AnEmptyHandleNamesItsOwnCheck) {
  ResumedTrap resumed;
  RefCPtr<RefCountBase> empty;
  testing::internal::CaptureStderr();
  EXPECT_EQ(empty.operator->(), nullptr);  // resumed: the handler returns to the caller
  const std::string printed = testing::internal::GetCapturedStderr();
  // The check in the handle's header, not its caller; however the build spells the path.
  EXPECT_TRUE(std::regex_match(
      printed, std::regex("Assertion failed in [^\n]*vitrel/refcptr\\.hpp, line [0-9]+:\nm_pt\n")))
      << printed;
}

TEST(CosAssertHandlerDeathTest, StopsTheProgramWithoutADebugger) {
  EXPECT_EXIT(VITREL_ASSERT(sizeof(int) == 0), testing::KilledBySignal(SIGTRAP),
              "Assertion failed in .*assert_test\\.cpp, line [0-9]+:\nsizeof\\(int\\) == 0\n");
}

TEST(CosAssertHandlerDeathTest, StopsEvenWhenTheTrapSignalWasIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGTRAP, SIG_IGN);
        VITREL_ASSERT(false);
      },
      testing::KilledBySignal(SIGTRAP), "\nfalse\n");
}

}  // namespace
}  // namespace Cos
