#include "runs/run_checks.hpp"

#include "runs/run_actions.hpp"

namespace numdesk {
namespace {

// The wizard's tabs that a refused check shows.
constexpr int kBatesTab = 1;
constexpr int kDocumentsTab = 2;
constexpr int kRenameTab = 3;

constexpr int kNoDocumentsCaption = 61225;  // "No Documents"
// "Please insert some documents into the document list."
constexpr int kNoDocumentsText = 61226;

}  // namespace

std::optional<RunRefusal> CheckRun(int action, const RunCheckQuestions& questions) {
  if (questions.list_empty())
    return RunRefusal{.caption_id = kNoDocumentsCaption,
                      .text_id = kNoDocumentsText,
                      .tab = kDocumentsTab,
                      .tab_posted = true};
  if (run_actions::IsStamp(action) && !questions.rename_valid())
    return RunRefusal{.tab = kRenameTab};
  if (action != run_actions::kUndo && !questions.bates_valid()) return RunRefusal{.tab = kBatesTab};
  if (!questions.confirm_modifying()) return RunRefusal{};
  return std::nullopt;
}

}  // namespace numdesk
