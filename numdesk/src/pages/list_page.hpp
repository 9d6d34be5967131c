#pragma once
// The Documents page: the document list, one row per document with its file name, page count
// and folder, in the order the runs process them. Documents come in by drag and drop, the
// clipboard, a loaded list or the command line; every new path is counted by the engines
// unless it is listed already. The page moves, removes, sorts and opens them and shows the new
// names the runs report. The rows, what enters them and the "List" member are
// DocumentListModel's; the page shows them and counts under its modal progress dialog.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "checker/document_list_model.hpp"
#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

namespace numdesk {

class CListControlWithTip;
class DocumentRows;
class EnginePool;
struct RenameNotice;

class CListPage : public WizardPage, public DocumentListState, public ListedDocuments {
  Q_OBJECT

 public:
  // The page's own commands; the buttons use their control ids.
  static constexpr int kIdInsert = 1004;
  static constexpr int kIdMoveUp = 1005;
  static constexpr int kIdMoveDown = 1006;
  static constexpr int kIdRemove = 1007;
  static constexpr int kIdOpenDocument = 32789;

  explicit CListPage(QWidget* parent = nullptr);
  // The column widths are kept for the next start.
  ~CListPage() override;

  bool IsEmpty() const { return GetCount() == 0; }
  int GetCount() const override;
  // Folder + "/" + document name of `row`.
  QString GetPath(int row) const override;
  QString GetPagesText(int row) const override;
  // The sum of every row's page count.
  std::int64_t GetTotalPages() const;
  // Removes every row.
  void Clear();
  // Enters `path` as the first row with `page_count` pages, as given.
  void InsertDocument(const QString& path, std::int32_t page_count);
  // Enters `path` as the first row without a page count.
  void InsertUncounted(const QString& path);

  // The "List" member. A loaded list replaces the rows and is counted anew by the engines;
  // files that fail and are skipped, and files without pages, are left out. When the engines
  // cannot count the list, or the user cancels, its documents are listed without counts. An
  // element that is no string raises the JSON library's type error and leaves the rows as
  // they were.
  void LoadJson(const nlohmann::json& list) override;
  // Why the last loaded list could not be counted; empty when it was. Cleared by the call.
  QString TakeCountFailure();
  void SaveJson(nlohmann::json& list) override;

  // The list holds `document` alone (DocumentListModel::ReplaceWith), counted under a
  // progress dialog over `parent` when it must be; why it could not be counted.
  QString ReplaceWith(const QString& document, std::optional<std::int32_t> page_count, bool count,
                      QWidget* parent);

  // Enters the documents of `paths` from row `index` on (the end when past it), each with the
  // page count the checker gives; a document listed already leaves its old row. The number of
  // rows entered; 0 when the user cancelled.
  int AddDocuments(const QStringList& paths, int index, QWidget* parent, bool expand_folders,
                   bool select);

  // The edit commands (copy, cut, paste, select all) as the Documents page takes them: whether
  // the page handled `id`; whether `id` is enabled now, nothing when it is not the page's.
  bool OnEditCommand(int id);
  std::optional<bool> EditCommandEnabled(int id) const;

  // The engines that count pages; the process's pool unless set.
  void SetEnginePool(EnginePool& pool) { pool_ = &pool; }

 signals:
  // The page beeped: a command without a target.
  void beeped();

 protected:
  bool event(QEvent* event) override;
  void OnButton(int id) override;

 private:
  // The rows entered are shown, and selected with `select`.
  void ShowEntered(const EnteredRows& entered, bool select);
  // AddDocuments for the documents the user drops or pastes, with its errors shown.
  void AddUserDocuments(const QStringList& paths, int index);
  void OnCommand(int id);
  void OnInsert();
  void OnRemove();
  void OnOpen();
  void OnCopy();
  void OnCut();
  void OnPaste();
  void OnSelectAll();
  void OnColumnClick(int column);
  void OnDocumentRenamed(const RenameNotice& notice);
  void Beep();

  CListControlWithTip* List() const;
  std::vector<bool> SelectedRows() const;
  bool HasSelection() const;
  void Select(const std::vector<bool>& rows);
  // Moves the selected rows one place by `move` (MoveSelectedUp or MoveSelectedDown), with
  // their selection and the current row; the row that the first swap moved, `landing` rows
  // below the swap's upper row, is made visible. A beep when nothing can move.
  void MoveSelection(std::vector<int> (*plan_move)(std::vector<bool>&), int landing);

  CListControlWithTip* const list_;  // taken once after building
  DocumentRows* rows_;
  DocumentListModel model_;
  EnginePool* pool_ = nullptr;
};

}  // namespace numdesk
