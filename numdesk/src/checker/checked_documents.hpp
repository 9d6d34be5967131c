#pragma once
// What the document checker hands the document list: each document's path with its page
// count, and the list's rows as the checker reads them.
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace numdesk {

// (path, page count) in the order the documents are to be entered.
using CheckedDocuments = std::vector<std::pair<QString, std::uint32_t>>;

// The document list's rows, implemented by the list page.
class ListedDocuments {
 public:
  virtual ~ListedDocuments() = default;
  virtual int GetCount() const = 0;
  // Folder + "/" + document name of `row`.
  virtual QString GetPath(int row) const = 0;
  // The Pages column of `row` as shown.
  virtual QString GetPagesText(int row) const = 0;
};

// A Pages text read as a decimal number; 0 when it is none.
std::int64_t ListedPageCount(const QString& pages_text);

// Keeps the first entry of every document, under the name it came with first: a document
// listed twice, under one name or two, could be changed by two engines at once in a run.
void KeepFirstOfEachDocument(CheckedDocuments& documents);

}  // namespace numdesk
