// The checks before a run without the page: which questions each action asks, in which order,
// and what the page shows when one refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "messages/window_messages.hpp"
#include "resources/string_table.hpp"
#include "runs/run_actions.hpp"
#include "runs/run_checks.hpp"

namespace numdesk {
namespace {

// What the page shows for a refusal: its message box's texts, and the tab, posted or sent.
struct Shown {
  QString caption;
  QString text;
  int tab = RunRefusal::kNoTab;
  bool tab_posted = false;
};

TEST(RunChecks, EachActionAsksItsQuestionsInOrderUntilOneRefuses) {
  using namespace run_actions;
  const Shown no_documents{"No Documents", "Please insert some documents into the document list.",
                           2, true};
  const Shown rename_tab{{}, {}, 3, false};
  const Shown bates_tab{{}, {}, 1, false};
  const Shown nothing{};  // the warning's Cancel: the user has seen why
  const struct {
    const char* name;
    int action;
    bool list_empty, rename_valid, bates_valid, confirmed;
    std::optional<Shown> refusal;
    std::string asked;  // L list, R Rename page, B Bates page, W warning
  } cases[] = {
      {"an empty list", kStampAll, true, true, true, true, no_documents, "L"},
      {"an empty list for an undo", kUndo, true, true, true, true, no_documents, "L"},
      {"a stamp with a wrong pattern", kStampAll, false, false, true, true, rename_tab, "LR"},
      {"first pages with a wrong number", kStampFirst, false, true, false, true, bates_tab, "LRB"},
      {"Stamp and Save, warning cancelled", kIdStampAndSave, false, true, true, false, nothing,
       "LRBW"},
      {"Stamp and Print", kIdStampAndPrint, false, true, true, true, std::nullopt, "LRBW"},
      {"an undo needs neither page", kUndo, false, false, false, true, std::nullopt, "LW"},
      {"an undo, warning cancelled", kUndo, false, true, true, false, nothing, "LW"},
      {"a label sheet needs no pattern", kLabels, false, false, true, true, std::nullopt, "LBW"},
      {"a label sheet with a wrong number", kLabels, false, true, false, true, bates_tab, "LB"},
  };
  for (const auto& c : cases) {
    std::string asked;
    const auto answer = [&asked](char question, bool value) {
      return [&asked, question, value] {
        asked += question;
        return value;
      };
    };
    const std::optional<RunRefusal> refusal =
        CheckRun(c.action, {.list_empty = answer('L', c.list_empty),
                            .rename_valid = answer('R', c.rename_valid),
                            .bates_valid = answer('B', c.bates_valid),
                            .confirm_modifying = answer('W', c.confirmed)});
    EXPECT_EQ(asked, c.asked) << c.name;
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << c.name;
    if (!refusal) continue;
    EXPECT_EQ(LoadResourceString(refusal->caption_id), c.refusal->caption) << c.name;
    EXPECT_EQ(LoadResourceString(refusal->text_id), c.refusal->text) << c.name;
    EXPECT_EQ(refusal->tab, c.refusal->tab) << c.name;
    EXPECT_EQ(refusal->tab_posted, c.refusal->tab_posted) << c.name;
  }
}

}  // namespace
}  // namespace numdesk
