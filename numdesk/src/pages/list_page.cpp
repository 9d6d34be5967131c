#include "pages/list_page.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QSet>
#include <QHeaderView>
#include <QStyle>
#include <QStandardItemModel>
#include <algorithm>
#include <array>
#include <limits>

#include "checker/check_documents.hpp"
#include "controls/list_control_with_tip.hpp"
#include "pool/engine_pool.hpp"
#include "transfer/document_mime_data.hpp"
#include "resources/string_table.hpp"
#include "settings/list_path_text.hpp"

namespace numdesk {
namespace {

constexpr int kIdList = 1002;
constexpr int kIdInsert = 1004;
constexpr int kIdMoveUp = 1005;
constexpr int kIdMoveDown = 1006;
constexpr int kIdRemove = 1007;
constexpr int kColumnWidth = 100;
enum Column { kDocumentColumn = 0, kPagesColumn = 1, kFolderColumn = 2 };

constexpr auto kControls = std::to_array<ControlSpec>({
    {-1, ControlKind::kLabel, u"&Document List", {7, 7, 46, 8}},
    {kIdList, ControlKind::kListView, u"", {7, 22, 240, 156}},
    {kIdInsert, ControlKind::kIconButton, u"", {263, 19, 29, 28}},
    {kIdMoveUp, ControlKind::kRepeatIconButton, u"", {263, 58, 29, 28}},
    {kIdMoveDown, ControlKind::kRepeatIconButton, u"", {263, 97, 29, 28}},
    {kIdRemove, ControlKind::kIconButton, u"", {263, 136, 29, 28}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 190, 50, 14}},
    {1022, ControlKind::kPushButton, u"<< &Back", {167, 190, 50, 14}},
});

// The list grows with the page; the buttons keep to its right edge and its bottom.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {kIdList, 15}, {kIdInsert, 2}, {kIdMoveUp, 2}, {kIdMoveDown, 2}, {kIdRemove, 2}, {1003, 8},
    {1022, 8},
});

struct IconButton {
  int id;
  QStyle::StandardPixmap icon;
  int tool_tip;
};
constexpr std::array kIconButtons = {
    IconButton{kIdInsert, QStyle::SP_FileDialogNewFolder, 61207},
    IconButton{kIdMoveUp, QStyle::SP_ArrowUp, 61208},
    IconButton{kIdMoveDown, QStyle::SP_ArrowDown, 61209},
    IconButton{kIdRemove, QStyle::SP_TrashIcon, 61210},
};

}  // namespace

CListPage::CListPage(QWidget* parent)
    : WizardPage(kControls, {299, 211}, kAnchors, parent), rows_(new QStandardItemModel(0, 3, this)) {
  rows_->setHorizontalHeaderLabels({LoadResourceString(61205), LoadResourceString(61204),
                                    LoadResourceString(61206)});
  auto* view = ControlAs<CListControlWithTip>(kIdList);
  view->setModel(rows_);
  view->SetHintText(LoadResourceString(61308));
  for (int column = kDocumentColumn; column <= kFolderColumn; ++column)
    view->setColumnWidth(column, kColumnWidth);
  for (const IconButton& button : kIconButtons) {
    auto* control = ControlAs<QAbstractButton>(button.id);
    const QIcon icon = style()->standardIcon(button.icon);
    control->setIcon(icon);
    control->setIconSize(icon.actualSize(QSize(32, 32)));
    control->setToolTip(LoadResourceString(button.tool_tip));
  }
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->viewport()->setAcceptDrops(true);
  view->viewport()->installEventFilter(this);
  connect(ControlAs<QAbstractButton>(kIdInsert), &QAbstractButton::clicked, this,
          &CListPage::OnInsert);
}

int CListPage::GetCount() const { return rows_->rowCount(); }

QString CListPage::GetPath(int row) const {
  if (row < 0 || row >= rows_->rowCount()) return {};
  return rows_->item(row, kFolderColumn)->text() + u'/' + rows_->item(row, kDocumentColumn)->text();
}

QString CListPage::GetPagesText(int row) const {
  if (row < 0 || row >= rows_->rowCount()) return {};
  return rows_->item(row, kPagesColumn)->text();
}

void CListPage::Clear() { rows_->removeRows(0, rows_->rowCount()); }

void CListPage::InsertDocument(const QString& path, std::int32_t page_count) {
  InsertRow(0, path, QString::number(page_count));
}

void CListPage::InsertRow(int at, const QString& path, const QString& pages) {
  const qsizetype slash = path.lastIndexOf(u'/');
  QList<QStandardItem*> row(3);
  row[kDocumentColumn] = new QStandardItem(path.mid(slash + 1));
  row[kPagesColumn] = new QStandardItem(pages);
  row[kFolderColumn] = new QStandardItem(slash < 0 ? QString() : path.left(slash));
  for (QStandardItem* cell : row) cell->setEditable(false);
  rows_->insertRow(at, row);
}

void CListPage::LoadJson(const nlohmann::json& list) {
  Clear();
  const QStringList paths = ListRowsFromJson(list);
  for (const QString& path : paths) InsertRow(GetCount(), path, QString());
}

void CListPage::SaveJson(nlohmann::json& list) {
  QStringList paths;
  for (int row = 0; row < GetCount(); ++row) paths.push_back(GetPath(row));
  list = ListRowsToJson(paths);
}

int CListPage::AddDocuments(const QStringList& paths, int index, QWidget* parent,
                            bool expand_folders, bool select) {
  CheckedDocuments documents;
  if (!CheckDocuments(*this, paths, parent, expand_folders,
                      pool_ != nullptr ? *pool_ : EnginePool::instance(), documents))
    return 0;
  int at = std::min(index, GetCount());
  QSet<QString> entering;
  for (const auto& document : documents) entering.insert(document.first);
  for (int row = 0; row < GetCount();) {
    if (!entering.contains(GetPath(row))) {
      ++row;
      continue;
    }
    rows_->removeRow(row);
    if (row < at) --at;
  }
  for (std::size_t i = 0; i < documents.size(); ++i)
    InsertRow(at + static_cast<int>(i), documents[i].first, QString::number(documents[i].second));
  const int added = static_cast<int>(documents.size());
  auto* view = ControlAs<CListControlWithTip>(kIdList);
  if (at + added < GetCount()) view->scrollTo(rows_->index(at + added, 0));
  if (select && added > 0) {
    QItemSelectionModel* selection = view->selectionModel();
    selection->select(QItemSelection(rows_->index(at, 0), rows_->index(at + added - 1, 2)),
                      QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(rows_->index(at, 0), QItemSelectionModel::NoUpdate);
  }
  return added;
}

bool CListPage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (OffersDocuments(*drag->mimeData()) && (drag->possibleActions() & Qt::CopyAction)) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!OffersDocuments(*drop->mimeData()) || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      const QStringList paths = DocumentPaths(*drop->mimeData());
      AddDocuments(paths, DropIndex(drop->position().toPoint().y()), this, true, true);
      return true;
    }
    default:
      return WizardPage::eventFilter(watched, event);
  }
}

int CListPage::DropIndex(int y) const {
  const QModelIndex hit = ControlAs<CListControlWithTip>(kIdList)->indexAt(QPoint(1, y));
  return hit.isValid() ? hit.row() : std::numeric_limits<int>::max();
}

void CListPage::OnCopy() {
  QStringList paths;
  auto* view = ControlAs<CListControlWithTip>(kIdList);
  for (int row = 0; row < GetCount(); ++row)
    if (view->selectionModel()->isRowSelected(row, {})) paths.push_back(GetPath(row));
  if (paths.isEmpty()) return;
  QGuiApplication::clipboard()->setMimeData(DocumentMimeData(paths).release());
}

void CListPage::OnPaste() {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  if (offered == nullptr || !OffersDocuments(*offered)) return;
  const QStringList paths = DocumentPaths(*offered);
  const QModelIndex current = ControlAs<CListControlWithTip>(kIdList)->currentIndex();
  AddDocuments(paths, current.isValid() ? current.row() : std::numeric_limits<int>::max(), this,
               true, true);
}

void CListPage::OnInsert() { OpenDocumentsFolder(open_url_); }

}  // namespace numdesk
