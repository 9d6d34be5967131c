#pragma once
// The checker's last step: each counted file with its count.
#include <QStringList>

#include <cstdint>
#include <vector>

#include "checker/checked_documents.hpp"

namespace numdesk {

// Appends (file, count) for every count above 0, walking both from the start until either
// ends; a file that failed, was skipped or has no pages is left out.
void PairCounts(const std::vector<std::uint32_t>& counts, const QStringList& files,
                CheckedDocuments& result);

}  // namespace numdesk
