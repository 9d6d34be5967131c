/*
 * Pure reordering helpers for the document list, which work on a selection vector and return the
 * swaps the model must repeat.
 */
#include "list/list_order.hpp"

#include "platform/ascii_case.hpp"

namespace numdesk {

std::vector<int> MoveSelectedUp(std::vector<bool>& selected) {
  std::vector<int> swaps;
  // The scan runs top down, so each swap frees the slot below it. For example, [F,T,T] first
  // becomes [T,F,T] and then [T,T,F].
  for (std::size_t i = 0; i + 1 < selected.size(); ++i) {
    if (selected[i] || !selected[i + 1]) continue;
    selected[i] = true;
    selected[i + 1] = false;
    swaps.push_back(static_cast<int>(i));
  }
  return swaps;
}

std::vector<int> MoveSelectedDown(std::vector<bool>& selected) {
  std::vector<int> swaps;
  // The mirror image of the upward move, scanning from the bottom.
  for (std::size_t i = selected.size(); i-- > 1;) {
    if (selected[i] || !selected[i - 1]) continue;
    selected[i - 1] = false;
    selected[i] = true;
    swaps.push_back(static_cast<int>(i - 1));
  }
  return swaps;
}

QString TextSortKey(const QString& text) {
  QString key = text;
  // Only ASCII letters are folded.
  for (QChar& c : key) c = QChar(platform::ascii_lower(c.unicode()));
  return key;
}

}  // namespace numdesk
