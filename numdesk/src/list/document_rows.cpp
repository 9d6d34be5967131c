/*
 * A table model for the document list. Each row stores only a name, a page count and a folder, and
 * Path rebuilds the full path from the name and folder columns. Dragging takes the selected rows,
 * turns them into a path list and packs them with DocumentMimeData.
 */
#include "list/document_rows.hpp"

#include <QMimeData>

#include <set>

#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "transfer/document_mime_data.hpp"
#include "transfer/uri_list_paths.hpp"

namespace numdesk {
namespace {

QString FolderOf(const QString& path) {
  // With no slash the folder is empty, so Path then returns "/" followed by the name.
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash);
}

}  // namespace

DocumentRows::DocumentRows(QObject* parent) : QStandardItemModel(0, kColumnCount, parent) {
  // The three header texts come from the string resources, in column order.
  setHorizontalHeaderLabels(
      {LoadResourceString(61205), LoadResourceString(61204), LoadResourceString(61206)});
}

QString DocumentRows::Path(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return item(row, kFolderColumn)->text() + u'/' + item(row, kDocumentColumn)->text();
}

QString DocumentRows::PagesText(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return item(row, kPagesColumn)->text();
}

void DocumentRows::InsertDocument(int at, const QString& path, const QString& pages) {
  QList<QStandardItem*> cells(kColumnCount);
  // The cells are placed by column enum, so the column order can differ from the order they are
  // made in.
  cells[kDocumentColumn] = new QStandardItem(FileNameOf(path));
  cells[kPagesColumn] = new QStandardItem(pages);
  cells[kFolderColumn] = new QStandardItem(FolderOf(path));
  for (QStandardItem* cell : cells) cell->setEditable(false);
  insertRow(at, cells);
}

void DocumentRows::SetPath(int row, const QString& path) {
  item(row, kFolderColumn)->setText(FolderOf(path));
  item(row, kDocumentColumn)->setText(FileNameOf(path));
}

// Row `row + 1` is taken out and put back at `row`, so the old `row` moves down. The caller must
// ensure `row + 1` exists.
void DocumentRows::SwapWithNext(int row) { insertRow(row, takeRow(row + 1)); }

QStringList DocumentRows::mimeTypes() const { return {QString::fromLatin1(kUriListMimeType)}; }

QMimeData* DocumentRows::mimeData(const QModelIndexList& indexes) const {
  std::set<int> rows;
  // The index list can hold several cells of one row, so the set keeps each row once and in
  // ascending order.
  for (const QModelIndex& index : indexes) rows.insert(index.row());
  QStringList paths;
  for (const int row : rows) paths.push_back(Path(row));
  return DocumentMimeData(paths).release();
}

Qt::DropActions DocumentRows::supportedDragActions() const { return kDocumentDragActions; }

}  // namespace numdesk
