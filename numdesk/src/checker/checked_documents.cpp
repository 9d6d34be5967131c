#include "checker/checked_documents.hpp"

#include <QSet>

#include <algorithm>

namespace numdesk {

std::int64_t ListedPageCount(const QString& pages_text) {
  bool ok = false;
  const qlonglong value = pages_text.toLongLong(&ok, 10);
  return ok ? value : 0;
}

void KeepFirstOfEachPath(CheckedDocuments& documents) {
  QSet<QString> seen;
  const auto repeated = std::ranges::remove_if(documents, [&](const auto& document) {
    if (seen.contains(document.first)) return true;
    seen.insert(document.first);
    return false;
  });
  documents.erase(repeated.begin(), repeated.end());
}

}  // namespace numdesk
