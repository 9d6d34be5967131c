// The Options command without its dialog: it opens with the stored switches, and only OK
// applies and stores the chosen ones.
#include "settings/wizard_options.hpp"

#include <QFile>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "settings/registry.hpp"

namespace numdesk {
namespace {

TEST(WizardOptions, OkAppliesAndStoresTheChoiceCancelChangesNothing) {
  CVORegistry registry(QStringLiteral("Tallowmere"), QStringLiteral("NumerelOptionsTest"),
                       QStringLiteral("1.0"), true);
  ASSERT_TRUE(registry.SetDWORD(QStringLiteral("label_layout"), 1));
  std::vector<OptionsValues> shown, applied;
  const auto apply = [&](const OptionsValues& values) { applied.push_back(values); };
  const auto answer = [&](std::optional<OptionsValues> chosen) {
    return [&shown, chosen](const OptionsValues& now) {
      shown.push_back(now);
      return chosen;
    };
  };

  RunOptionsCommand(registry, answer(std::nullopt), apply);
  EXPECT_TRUE(applied.empty());
  RunOptionsCommand(registry, answer(OptionsValues{1, 0}), apply);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].advanced_renaming, 1);
  RunOptionsCommand(registry, answer(std::nullopt), apply);

  // The dialog opened with what was stored each time: the choice only after OK.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].advanced_renaming, 0);
  EXPECT_EQ(shown[1].label_layout, 1);
  EXPECT_EQ(shown[2].advanced_renaming, 1);
  EXPECT_EQ(shown[2].label_layout, 0);
  EXPECT_EQ(ReadOptions(registry).advanced_renaming, 1);
  QFile::remove(registry.FileName());
}

}  // namespace
}  // namespace numdesk
