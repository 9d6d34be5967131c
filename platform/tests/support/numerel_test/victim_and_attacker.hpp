#pragma once
// Test support: a fixture with two real users, a victim and an attacker, who share the group
// `team`, for tests where one user acts against the other's files. Made for each test and
// removed after it; the test skips where they cannot be made (not root).
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "numerel_test/local_users.hpp"

namespace numerel_test {

class VictimAndAttackerTest : public ::testing::Test {
 protected:
  // A fixture that derives from this one calls it first and returns when the test was
  // skipped or failed.
  void SetUp() override {
    auto group = LocalGroup::create("team");
    if (!group) GTEST_SKIP() << "needs root to make two users";
    team.emplace(std::move(*group));
    for (auto [user, role] : {std::pair{&victim, "victim"}, std::pair{&attacker, "attacker"}}) {
      auto made = LocalUser::create(role, &*team);
      ASSERT_TRUE(made.has_value()) << role;
      user->emplace(std::move(*made));
    }
  }
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

  std::optional<LocalGroup> team;
  std::optional<LocalUser> victim;
  std::optional<LocalUser> attacker;
};

}  // namespace numerel_test
