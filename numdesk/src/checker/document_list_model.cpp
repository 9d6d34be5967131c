/*
 * Holds the document rows behind the list and enters counted documents into them. Counting goes to
 * the supplied DocumentCounter, then Enter drops rows already holding the same file by device and
 * inode and inserts the new documents as one block. Sorting stores a typed key in a private item
 * role and sorts on it. When counting throws or is cancelled the paths stay listed without counts;
 * LoadJson keeps the reason for TakeCountFailure, ReplaceWith returns it.
 */
#include "checker/document_list_model.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "checker/document_key.hpp"
#include "list/document_rows.hpp"
#include "list/list_order.hpp"
#include "settings/list_path_text.hpp"

namespace numdesk {
namespace {

// The item data that a sort compares.
constexpr int kSortKeyRole = Qt::UserRole + 1;

}  // namespace

int DocumentListModel::GetCount() const { return rows_.rowCount(); }

QString DocumentListModel::GetPath(int row) const { return rows_.Path(row); }

QString DocumentListModel::GetPagesText(int row) const { return rows_.PagesText(row); }

std::int64_t DocumentListModel::GetTotalPages() const {
  std::int64_t total = 0;
  for (int row = 0; row < GetCount(); ++row) total += ListedPageCount(GetPagesText(row));
  return total;
}

void DocumentListModel::Clear() { rows_.removeRows(0, rows_.rowCount()); }

void DocumentListModel::InsertFirst(const QString& path, const QString& pages) {
  rows_.InsertDocument(0, path, pages);
}

// Each key is stored under kSortKeyRole on the row's item in `column`, and SortsDescending over
// the collected keys picks the direction.
template <typename KeyOf>
bool DocumentListModel::SetSortKeys(int column, KeyOf key_of) {
  std::vector<decltype(key_of(0))> keys;
  for (int row = 0; row < GetCount(); ++row) {
    keys.push_back(key_of(row));
    rows_.item(row, column)->setData(keys.back(), kSortKeyRole);
  }
  return SortsDescending(keys);
}

void DocumentListModel::SortBy(int column) {
  // Page counts compare as numbers, so 9 sorts before 10; other columns use TextSortKey of the
  // shown text.
  const bool descending =
      column == DocumentRows::kPagesColumn
          ? SetSortKeys(column,
                        [&](int row) { return qlonglong{ListedPageCount(GetPagesText(row))}; })
          : SetSortKeys(column,
                        [&](int row) { return TextSortKey(rows_.item(row, column)->text()); });
  // Set before sorting so the model compares the stored keys rather than the display text.
  rows_.setSortRole(kSortKeyRole);
  rows_.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DocumentListModel::Rename(int row, const QString& old_path, const QString& new_path) {
  // When the hint is out of range or names another path, the first row holding old_path is used;
  // hint 5 with the path at row 2 renames row 2.
  if (row < 0 || row >= GetCount() || GetPath(row) != old_path) {
    row = -1;
    for (int candidate = 0; candidate < GetCount() && row < 0; ++candidate)
      if (GetPath(candidate) == old_path) row = candidate;
  }
  if (row >= 0) rows_.SetPath(row, new_path);
}

std::optional<EnteredRows> DocumentListModel::EnterCounted(const QStringList& paths, int index,
                                                           bool expand_folders,
                                                           DocumentCounter& counter) {
  CheckedDocuments documents;
  if (!counter.Count(*this, paths, expand_folders, documents)) return std::nullopt;
  // An index past the end is clamped: index 10 with 4 rows enters at row 4. A cancel returns
  // nothing; an exception from the counter passes through.
  const int first = Enter(documents, std::min(index, GetCount()));
  return EnteredRows{first, static_cast<int>(documents.size())};
}

int DocumentListModel::Enter(CheckedDocuments& documents, int at) {
  // A document listed already, under this name or another, leaves its old place and keeps the
  // name it was listed under first.
  std::map<DocumentKey, std::size_t> entering;
  // emplace keeps the first index per key, so when two entering paths are one file, the first of
  // them takes the listed name.
  for (std::size_t i = 0; i < documents.size(); ++i)
    entering.emplace(DocumentKeyOf(documents[i].first), i);
  std::set<DocumentKey> named;
  // row advances only when nothing is removed, because removeRow shifts the next row into place;
  // each removal above `at` moves it up, so at 3 with rows 0 and 1 removed becomes 1.
  for (int row = 0; row < GetCount();) {
    const auto found = entering.find(DocumentKeyOf(GetPath(row)));
    if (found == entering.end()) {
      ++row;
      continue;
    }
    // Only the first listed row of a file lends its name; later ones are just removed.
    if (named.insert(found->first).second) documents[found->second].first = GetPath(row);
    rows_.removeRow(row);
    if (row < at) --at;
  }
  for (std::size_t i = 0; i < documents.size(); ++i)
    rows_.InsertDocument(at + static_cast<int>(i), documents[i].first,
                         QString::number(documents[i].second));
  return at;
}

QString DocumentListModel::ReplaceWith(const QString& document,
                                       std::optional<std::int32_t> page_count, bool count,
                                       DocumentCounter& counter) {
  Clear();
  if (page_count) {
    InsertFirst(document, QString::number(*page_count));
    return {};
  }
  // No count came with it: the engines count it, and where they cannot, the document is
  // listed without one, for the run to report.
  QString failure;
  if (count) {
    try {
      const std::optional<EnteredRows> entered = EnterCounted({document}, 0, false, counter);
      // Success needs a row: a cancel, or a file the user skipped, falls through to be listed
      // without a count and with no failure text.
      if (entered && entered->count > 0) return {};
    } catch (const std::exception& error) {
      failure = QString::fromLocal8Bit(error.what());
    }
  }
  InsertFirst(document, QString());
  return failure;
}

void DocumentListModel::LoadJson(const nlohmann::json& list, DocumentCounter& counter) {
  // Parsed before Clear, so a JSON type error leaves the old rows in place.
  const QStringList paths = ListRowsFromJson(list);
  Clear();
  count_failure_.clear();
  // An empty list needs no engine, so it loads even where none can be started.
  if (paths.isEmpty()) return;
  std::optional<EnteredRows> entered;
  try {
    entered = EnterCounted(paths, 0, false, counter);
  } catch (const std::exception& error) {
    count_failure_ = QString::fromLocal8Bit(error.what());
  }
  // The user's list is never lost to engines that cannot count it, nor to Cancel: its
  // documents stay listed, without counts, until the user removes them.
  if (!entered)
    for (int row = 0; row < paths.size(); ++row) rows_.InsertDocument(row, paths[row], QString());
}

QString DocumentListModel::TakeCountFailure() { return std::exchange(count_failure_, QString()); }

nlohmann::json DocumentListModel::SaveJson() const {
  QStringList paths;
  // Only paths are saved; LoadJson counts them anew.
  for (int row = 0; row < GetCount(); ++row) paths.push_back(GetPath(row));
  return ListRowsToJson(paths);
}

}  // namespace numdesk
