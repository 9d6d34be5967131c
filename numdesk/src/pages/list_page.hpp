#pragma once
// The Documents page: the document list, one row per document with its file name, page count
// and folder, in the order the runs process them.
#include <QString>

#include <cstdint>

#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

class QStandardItemModel;

namespace numdesk {

class CListPage : public WizardPage, public DocumentListState {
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

  // The "List" member. Rows are loaded without their page counts, which the document
  // checker fills in once it counts them; until then the Pages column stays empty.
  void LoadJson(const nlohmann::json& list) override;
  void SaveJson(nlohmann::json& list) override;

 private:
  void InsertRow(int at, const QString& path, const QString& pages);

  QStandardItemModel* rows_;  // Document, Pages, Folder
};

}  // namespace numdesk
