#pragma once
// The Documents page: the document list, one row per document with its file name, page count
// and folder, in the order the runs process them.
#include <QString>

#include <cstdint>

#include "pages/wizard_page.hpp"

class QStandardItemModel;

namespace numdesk {

class CListPage : public WizardPage {
  Q_OBJECT

 public:
  explicit CListPage(QWidget* parent = nullptr);

  bool IsEmpty() const { return GetCount() == 0; }
  int GetCount() const;
  // Folder + "/" + document name of `row`.
  QString GetPath(int row) const;
  // Removes every row.
  void Clear();
  // Enters `path` as the first row with `page_count` pages, as given.
  void InsertDocument(const QString& path, std::int32_t page_count);

 private:
  QStandardItemModel* rows_;  // Document, Pages, Folder
};

}  // namespace numdesk
