#pragma once
// The document list's contents apart from their showing: the rows, the documents entered with
// the counts the checker gives, and the "List" member read and written. Counting goes through
// the DocumentCounter the page supplies (its modal progress dialog), so the list is driven
// the same way without one. A list whose documents cannot be counted stays listed without
// counts, with the reason kept for the caller to show.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "checker/checked_documents.hpp"

namespace numdesk {

class DocumentRows;

// How new paths become documents with page counts.
class DocumentCounter {
 public:
  virtual ~DocumentCounter() = default;
  // As CheckDocuments: appends each document of `paths` with its count to `result`; false
  // when the user cancelled. Throws when no engine can count.
  virtual bool Count(const ListedDocuments& list, const QStringList& paths, bool expand_folders,
                     CheckedDocuments& result) = 0;
};

// The rows that the documents were entered as.
struct EnteredRows {
  int first = 0;
  int count = 0;
};

class DocumentListModel : public ListedDocuments {
 public:
  explicit DocumentListModel(DocumentRows& rows) : rows_(rows) {}

  int GetCount() const override;
  QString GetPath(int row) const override;
  QString GetPagesText(int row) const override;
  // The sum of every row's page count.
  std::int64_t GetTotalPages() const;
  void Clear();
  // `path` as the first row, with `pages` as shown (empty without a count).
  void InsertFirst(const QString& path, const QString& pages);

  // Sorts the rows by `column`: ascending, or descending when they are in ascending order
  // already. Page counts compare as numbers, texts without regard to case.
  void SortBy(int column);
  // The row of a document that a run renamed: row `row` when it still has `old_path`, else the
  // first that has; nothing changes when none has. Its page count stays.
  void Rename(int row, const QString& old_path, const QString& new_path);

  // Enters the documents of `paths` from row `index` on (the end when past it), each with the
  // count `counter` gives; a document listed already leaves its old row and keeps the name it
  // was listed under first. Nothing when the user cancelled; throws when no engine can count.
  std::optional<EnteredRows> EnterCounted(const QStringList& paths, int index, bool expand_folders,
                                          DocumentCounter& counter);
  // The list holds `document` alone: with `page_count` as given; else counted with `count`;
  // else, or where it cannot be counted, without a count. Why it could not be; empty when
  // nothing failed.
  QString ReplaceWith(const QString& document, std::optional<std::int32_t> page_count, bool count,
                      DocumentCounter& counter);

  // Replaces the rows with the "List" member `list`, counted anew; a list that cannot be
  // counted, or whose count is cancelled, is listed without counts. An element that is no
  // string raises the JSON library's type error and leaves the rows as they were.
  void LoadJson(const nlohmann::json& list, DocumentCounter& counter);
  // Why the last loaded list could not be counted; empty when it was. Cleared by the call.
  QString TakeCountFailure();
  nlohmann::json SaveJson() const;

 private:
  // Gives each row of `column` its key from `key_of` (row, text), for the sort to compare;
  // whether the keys are in ascending order already.
  template <typename KeyOf>
  bool SetSortKeys(int column, KeyOf key_of);
  // Enters `documents` at `at`, after their old rows have gone; where they start.
  int Enter(CheckedDocuments& documents, int at);

  DocumentRows& rows_;
  QString count_failure_;
};

}  // namespace numdesk
