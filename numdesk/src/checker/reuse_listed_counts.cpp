/*
 * Looks up each distinct input path among the listed rows and succeeds only if all have positive
 * counts.
 */
#include "checker/reuse_listed_counts.hpp"

#include <QHash>

#include <algorithm>
#include <limits>

namespace numdesk {

bool ReuseListedCounts(const ListedDocuments& list, const QStringList& input,
                       CheckedDocuments& result) {
  const int rows = list.GetCount();
  if (rows == 0) return false;
  QHash<QString, std::int64_t> counts;
  // Duplicate inputs collapse into one key here but are appended once per occurrence below.
  for (const QString& path : input) counts.insert(path, 0);
  // Fewer rows than distinct paths means some path cannot be listed: 3 paths, 2 rows gives false.
  if (rows < counts.size()) return false;
  for (int row = 0; row < rows; ++row) {
    const auto found = counts.find(list.GetPath(row));
    if (found != counts.end()) *found = ListedPageCount(list.GetPagesText(row));
  }
  // A path never found keeps its 0, so nothing is appended.
  for (const std::int64_t count : counts)
    if (count <= 0) return false;
  for (const QString& path : input) {
    const std::int64_t count = counts.value(path);
    // Counts above the 32-bit maximum are clamped to it.
    result.emplace_back(path, static_cast<std::uint32_t>(std::min<std::int64_t>(
                                  count, std::numeric_limits<std::uint32_t>::max())));
  }
  return true;
}

}  // namespace numdesk
