#pragma once
// The Documents page: the document list, one row per document with its file name, page count
// and folder, in the order the runs process them.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "checker/checked_documents.hpp"
#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"
#include "transfer/documents_folder.hpp"

class QStandardItemModel;

namespace numdesk {

class EnginePool;

class CListPage : public WizardPage, public DocumentListState, public ListedDocuments {
  Q_OBJECT

 public:
  explicit CListPage(QWidget* parent = nullptr);

  bool IsEmpty() const { return GetCount() == 0; }
  int GetCount() const override;
  // Folder + "/" + document name of `row`.
  QString GetPath(int row) const override;
  QString GetPagesText(int row) const override;
  // Removes every row.
  void Clear();
  // Enters `path` as the first row with `page_count` pages, as given.
  void InsertDocument(const QString& path, std::int32_t page_count);

  // The "List" member. Rows are loaded without their page counts, which the document
  // checker fills in once it counts them; until then the Pages column stays empty.
  void LoadJson(const nlohmann::json& list) override;
  void SaveJson(nlohmann::json& list) override;

  // Enters the documents of `paths` from row `index` on (the end when past it), each with the
  // page count the checker gives; a document listed already leaves its old row. The number of
  // rows entered; 0 when the user cancelled.
  int AddDocuments(const QStringList& paths, int index, QWidget* parent, bool expand_folders,
                   bool select);

  // The selected rows' paths to the clipboard as documents; the clipboard's documents into the
  // list at the current row (the end when none), folders searched.
  void OnCopy();
  void OnPaste();

  // The engines that count pages (the process's pool unless set) and how Insert opens the
  // documents folder.
  void SetEnginePool(EnginePool& pool) { pool_ = &pool; }
  void SetUrlOpener(UrlOpener opener) { open_url_ = std::move(opener); }

 protected:
  // Drops of documents on the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInsert();
  // The row under `y` of the list's viewport, across the whole row; the end when none.
  int DropIndex(int y) const;

  void InsertRow(int at, const QString& path, const QString& pages);

  QStandardItemModel* rows_;  // Document, Pages, Folder
  EnginePool* pool_ = nullptr;
  UrlOpener open_url_ = DesktopUrlOpener();
};

}  // namespace numdesk
