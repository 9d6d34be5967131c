/*
 * Pairs counts with files by position, dropping every zero count.
 */
#include "checker/pair_counts.hpp"

#include <algorithm>

namespace numdesk {

void PairCounts(const std::vector<std::uint32_t>& counts, const QStringList& files,
                CheckedDocuments& result) {
  // Counts or files beyond the shorter sequence are ignored.
  const std::size_t pairs = std::min(counts.size(), static_cast<std::size_t>(files.size()));
  for (std::size_t i = 0; i < pairs; ++i)
    if (counts[i] > 0) result.emplace_back(files[static_cast<qsizetype>(i)], counts[i]);
}

}  // namespace numdesk
