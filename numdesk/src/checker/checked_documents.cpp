/*
 * Turns a listed Pages text into a number and drops repeated documents, which are matched by their
 * document key rather than by their path text.
 */
#include "checker/checked_documents.hpp"

#include <algorithm>
#include <set>

#include "checker/document_key.hpp"

namespace numdesk {

std::int64_t ListedPageCount(const QString& pages_text) {
  bool ok = false;
  const qlonglong value = pages_text.toLongLong(&ok, 10);
  return ok ? value : 0;
}

void KeepFirstOfEachDocument(CheckedDocuments& documents) {
  std::set<DocumentKey> seen;
  const auto repeated = std::ranges::remove_if(documents, [&](const auto& document) {
    // The insert fails for a key already seen, so each later entry goes while the list keeps its
    // order.
    return !seen.insert(DocumentKeyOf(document.first)).second;
  });
  documents.erase(repeated.begin(), repeated.end());
}

}  // namespace numdesk
