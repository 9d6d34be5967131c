#pragma once
// The checks before a run, in the order the user meets them: documents to run on, a valid
// Rename page for a stamp, a valid Bates Numbers page for all but an undo, and the warning
// before documents change. The pages and the warning say why themselves when they refuse; an
// empty list is the one refusal whose message the Run page shows.
#include <functional>
#include <optional>

namespace numdesk {

// What the checks ask, in this order, until one refuses. Each but `list_empty` may show the
// user a message or a dialog.
struct RunCheckQuestions {
  std::function<bool()> list_empty;
  std::function<bool()> rename_valid;
  std::function<bool()> bates_valid;
  // False when the user cancels the warning before documents change.
  std::function<bool()> confirm_modifying;
};

// A run that a check refused, and what the Run page then shows.
struct RunRefusal {
  static constexpr int kNoTab = -1;

  // The page's message box, by string-table ids; 0 when the one that refused said why.
  int caption_id = 0;
  int text_id = 0;
  // The wizard tab that the view is told to show, or kNoTab.
  int tab = kNoTab;
  // The tab is posted to the view, so that it shows once the message box has closed; else
  // sent at once.
  bool tab_posted = false;

  friend bool operator==(const RunRefusal&, const RunRefusal&) = default;
};

// Empty when the run of `action` (run_actions.hpp) may start.
std::optional<RunRefusal> CheckRun(int action, const RunCheckQuestions& questions);

}  // namespace numdesk
