#pragma once
// The checker's fast path: paths that are all listed already keep their listed page counts,
// so moving rows within the list asks no engine.
#include <QStringList>

#include "checker/checked_documents.hpp"

namespace numdesk {

// When every path of `input` is listed with a page count above 0, appends each (duplicates
// included) with its listed count and returns true; otherwise appends nothing. Paths compare
// exactly: names differing in case are different documents here.
bool ReuseListedCounts(const ListedDocuments& list, const QStringList& input,
                       CheckedDocuments& result);

}  // namespace numdesk
