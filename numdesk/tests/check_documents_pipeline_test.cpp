// The checker's requests with scripted engines that hold each page count until the test lets
// it go: as many requests in flight as engines are idle, replies read oldest first.
#include <gtest/gtest.h>

#include <chrono>

#include "checker_fixture.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class GatedCheckerTest : public CheckerTest {
 protected:
  fs::path EngineProgram() const override { return FAKE_ENGINE; }
  et::ScopedEnv gates{"FAKE_ENGINE_COUNT_GATES", "1"};
};

TEST_F(GatedCheckerTest, FiveRequestsGoOutFirstAndTheSixthOnlyAfterTheFirstReply) {
  std::vector<fs::path> files;
  QStringList paths;
  for (int i = 1; i <= 7; ++i) {
    files.push_back(dir / ("f" + std::to_string(i) + ".pdf"));
    et::write_file(files.back(), std::string(static_cast<std::size_t>(i), 'x'));  // i pages
    paths.push_back(PathOf(files.back()));
  }
  const auto asked = [&](int i) { return fs::exists(files[i - 1].string() + ".asked"); };
  const auto let_go = [&](int i) { et::write_file(files[i - 1].string() + ".go", ""); };

  enum { kFirstFive, kHolding, kFirstLetGo, kAllLetGo } phase = kFirstFive;
  Clock::time_point hold_until;
  bool sixth_before_first_reply = true, seventh_before_first_reply = true;
  // A test that goes wrong lets every engine answer rather than hang.
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
  on_tick = [&] {
    if (Clock::now() > give_up)
      for (int i = 1; i <= 7; ++i) let_go(i);
    if (phase == kFirstFive && asked(5)) {
      phase = kHolding;
      hold_until = Clock::now() + std::chrono::milliseconds(300);
    } else if (phase == kHolding && Clock::now() > hold_until) {
      sixth_before_first_reply = asked(6);
      seventh_before_first_reply = asked(7);
      let_go(1);
      phase = kFirstLetGo;
    } else if (phase == kFirstLetGo && asked(6)) {
      for (int i = 2; i <= 7; ++i) let_go(i);
      phase = kAllLetGo;
    }
  };
  WaitForIdleEngines();
  const Outcome outcome = Check(paths, false);
  EXPECT_EQ(phase, kAllLetGo);
  EXPECT_FALSE(sixth_before_first_reply);
  EXPECT_FALSE(seventh_before_first_reply);
  CheckedDocuments expected;
  for (int i = 1; i <= 7; ++i) expected.emplace_back(paths[i - 1], static_cast<std::uint32_t>(i));
  EXPECT_TRUE(outcome.added);
  EXPECT_EQ(outcome.documents, expected);
  EXPECT_TRUE(questions.isEmpty());
}

}  // namespace
}  // namespace numdesk::testing
