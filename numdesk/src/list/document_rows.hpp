#pragma once
// The document list's rows: each document's file name, page count and folder. A row keeps no
// other copy of its path: the path is always the folder and the name joined again. Dragged
// rows offer their paths as documents, to be copied only.
#include <QStandardItemModel>
#include <QStringList>

namespace numdesk {

class DocumentRows : public QStandardItemModel {
  Q_OBJECT

 public:
  enum Column { kDocumentColumn = 0, kPagesColumn = 1, kFolderColumn = 2, kColumnCount = 3 };

  explicit DocumentRows(QObject* parent);

  // Folder + "/" + document name of `row`; a path without a slash reads back with one in front.
  QString Path(int row) const;
  QString PagesText(int row) const;
  void InsertDocument(int at, const QString& path, const QString& pages);
  // The row's folder and name become those of `path`; its page count stays.
  void SetPath(int row, const QString& path);
  // Rows `row` and `row + 1` change places.
  void SwapWithNext(int row);

  QStringList mimeTypes() const override;
  // The paths of the rows of `indexes`, in row order, each once.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
};

}  // namespace numdesk
