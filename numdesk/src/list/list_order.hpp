#pragma once
// The document list's order as the user changes it: selected rows moved one place up or down,
// and the sort toggle of a column. Plain data, so the rules hold without a window.
#include <QString>

#include <algorithm>
#include <vector>

namespace numdesk {

// Moves every selected block one row up (down); a block that touches the top (bottom) stays.
// `selected` follows the rows to their new places. The upper row of every swap, in the order
// the swaps were made; none when nothing could move.
std::vector<int> MoveSelectedUp(std::vector<bool>& selected);
std::vector<int> MoveSelectedDown(std::vector<bool>& selected);

// A text column's sort key: the text with A to Z folded to lower case, nothing else.
QString TextSortKey(const QString& text);

// A header click sorts descending when the column is in ascending order already (equal
// neighbours count as ordered), else ascending.
template <typename Key>
bool SortsDescending(const std::vector<Key>& keys) {
  return std::ranges::is_sorted(keys);
}

}  // namespace numdesk
