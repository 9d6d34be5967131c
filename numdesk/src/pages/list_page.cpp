/*
 * Runs the Documents page's list: it builds the list view over DocumentRows, restores and stores
 * column widths, and wires the icon buttons, the page keys, header clicks, double clicks and the
 * drop target to its handlers. Documents enter through DocumentListModel (model_), which counts
 * new paths through a DialogCounter made for that call, so the modal progress dialog sits over
 * whichever parent the caller names. After an entry the page scrolls to the new rows and may
 * select them. Selection travels as one bool per row, read by SelectedRows and applied by Select,
 * so moves and removals work on plain row numbers. The main window routes edit commands in through
 * OnEditCommand and asks EditCommandEnabled for their state.
 */
#include "pages/list_page.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <array>
#include <exception>
#include <limits>

#include "dialogs/check_documents.hpp"
#include "controls/list_control_with_tip.hpp"
#include "pages/accelerator_table.hpp"
#include "list/document_rows.hpp"
#include "pages/list_drop_target.hpp"
#include "list/list_order.hpp"
#include "pool/engine_pool.hpp"
#include "resources/string_table.hpp"
#include "runs/run_document.hpp"
#include "settings/registry.hpp"
#include "transfer/desktop_open.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "transfer/document_mime_data.hpp"
#include "transfer/documents_folder.hpp"
#include "transfer/uri_list_paths.hpp"

namespace numdesk {
namespace {

constexpr int kIdList = 1002;
constexpr int kColumnWidth = 100;

constexpr auto kControls = std::to_array<ControlSpec>({
    {-1, ControlKind::kLabel, u"&Document List", {7, 7, 46, 8}},
    {kIdList, ControlKind::kListView, u"", {7, 22, 240, 156}},
    {CListPage::kIdInsert, ControlKind::kIconButton, u"", {263, 19, 29, 28}},
    {CListPage::kIdMoveUp, ControlKind::kRepeatIconButton, u"", {263, 58, 29, 28}},
    {CListPage::kIdMoveDown, ControlKind::kRepeatIconButton, u"", {263, 97, 29, 28}},
    {CListPage::kIdRemove, ControlKind::kIconButton, u"", {263, 136, 29, 28}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 190, 50, 14}},
    {1022, ControlKind::kPushButton, u"<< &Back", {167, 190, 50, 14}},
});

// The list grows with the page; the buttons keep to its right edge and its bottom.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {kIdList, 15},
    {CListPage::kIdInsert, 2},
    {CListPage::kIdMoveUp, 2},
    {CListPage::kIdMoveDown, 2},
    {CListPage::kIdRemove, 2},
    {1003, 0x0A},
    {1022, 0x0A},
});

// A button's control id, the style's standard icon for it, and the string-resource id of its tool
// tip.
struct IconButton {
  int id;
  QStyle::StandardPixmap icon;
  int tool_tip;
};
constexpr std::array kIconButtons = {
    IconButton{CListPage::kIdInsert, QStyle::SP_FileDialogNewFolder, 61207},
    IconButton{CListPage::kIdMoveUp, QStyle::SP_ArrowUp, 61208},
    IconButton{CListPage::kIdMoveDown, QStyle::SP_ArrowDown, 61209},
    IconButton{CListPage::kIdRemove, QStyle::SP_TrashIcon, 61210},
};

// The page's own keys; the keypad's Enter counts as Enter. Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A,
// Ctrl+Tab and Ctrl+Shift+Tab are the main window's, which routes them here while the page
// is shown. Esc is taken and does nothing.
constexpr std::array kPageKeys = {
    Accelerator{QKeyCombination(Qt::Key_I), CListPage::kIdInsert},
    Accelerator{QKeyCombination(Qt::CTRL, Qt::Key_Up), CListPage::kIdMoveUp},
    Accelerator{QKeyCombination(Qt::CTRL, Qt::Key_Down), CListPage::kIdMoveDown},
    Accelerator{QKeyCombination(Qt::Key_Delete), CListPage::kIdRemove},
    Accelerator{QKeyCombination(Qt::Key_Return), CListPage::kIdOpenDocument},
    Accelerator{QKeyCombination(Qt::Key_Escape), kIdTakeKey},
};

// The settings name of a column's width, e.g. column 2 gives "listcol2"; the constructor reads
// these names and the destructor writes them.
QString ColumnWidthName(int column) { return QStringLiteral("listcol%1").arg(column); }

// The engines' counts under a modal progress dialog over `parent`; the process's pool unless
// the page was given another.
class DialogCounter : public DocumentCounter {
 public:
  // Made for each call with the page's pool_ at that moment, so a pool set later through
  // SetEnginePool is used from then on.
  DialogCounter(QWidget* parent, EnginePool* pool) : parent_(parent), pool_(pool) {}

  bool Count(const ListedDocuments& list, const QStringList& paths, bool expand_folders,
             CheckedDocuments& result) override {
    return CheckDocuments(list, paths, parent_, expand_folders,
                          pool_ != nullptr ? *pool_ : EnginePool::instance(), result);
  }

 private:
  QWidget* parent_;
  EnginePool* pool_;
};

}  // namespace

// model_ is built on *rows_, so rows_ must stay declared before model_; list_ comes from the
// control map before either.
CListPage::CListPage(QWidget* parent)
    : WizardPage(kControls, {299, 211}, kAnchors, parent),
      list_(&control_map().As<CListControlWithTip>(kIdList)),
      rows_(new DocumentRows(this)),
      model_(*rows_) {
  CListControlWithTip* view = List();
  view->setModel(rows_);
  view->SetHintText(LoadResourceString(61308));
  CVORegistry& registry = GetRegistry();
  for (int column = 0; column < DocumentRows::kColumnCount; ++column) {
    // Only the low 16 bits count; none set would hide the column.
    const std::int32_t stored = registry.GetDWORD(ColumnWidthName(column), 0) & 0xFFFF;
    // E.g. a stored 0x00010078 keeps 0x78, a width of 120; a stored 0 or nothing stored gives
    // kColumnWidth.
    view->setColumnWidth(column, stored != 0 ? stored : kColumnWidth);
  }
  // Names and folders take the width that the window gives the list; the page count keeps its.
  view->SetGrowingColumns({DocumentRows::kDocumentColumn, DocumentRows::kFolderColumn});
  for (const IconButton& button : kIconButtons) {
    auto* control = &control_map().As<QAbstractButton>(button.id);
    const QIcon icon = style()->standardIcon(button.icon);
    control->setIcon(icon);
    // actualSize keeps the icon at 32x32 at most, and smaller when the style only has a smaller
    // one.
    control->setIconSize(icon.actualSize(QSize(32, 32)));
    control->setToolTip(LoadResourceString(button.tool_tip));
  }
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are dragged out as documents; drops are the page's, wherever they land on it.
  view->setDragDropMode(QAbstractItemView::DragOnly);
  view->setDefaultDropAction(Qt::CopyAction);
  view->header()->setSectionsClickable(true);
  connect(view->header(), &QHeaderView::sectionClicked, this, &CListPage::OnColumnClick);
  connect(view, &QAbstractItemView::doubleClicked, this, &CListPage::OnOpen);
  // Drops reach AddUserDocuments with the row under the pointer, so engine errors during a drop
  // end in a message box, not in the event handler.
  new ListDropTarget(
      this, view, [this](const QStringList& paths, int index) { AddUserDocuments(paths, index); });
  new AcceleratorTable(this, kPageKeys, [this](int id) { OnCommand(id); });
  // OnOpen acts only while the list has the focus, so the page starts with it there.
  view->setFocus(Qt::OtherFocusReason);
}

// Writes each column's width as it is now; the next start reads back its low 16 bits.
CListPage::~CListPage() {
  CVORegistry& registry = GetRegistry();
  for (int column = 0; column < DocumentRows::kColumnCount; ++column)
    registry.SetDWORD(ColumnWidthName(column), List()->columnWidth(column));
}

CListControlWithTip* CListPage::List() const { return list_; }

int CListPage::GetCount() const { return model_.GetCount(); }

QString CListPage::GetPath(int row) const { return model_.GetPath(row); }

QString CListPage::GetPagesText(int row) const { return model_.GetPagesText(row); }

std::int64_t CListPage::GetTotalPages() const { return model_.GetTotalPages(); }

void CListPage::Clear() { model_.Clear(); }

void CListPage::InsertDocument(const QString& path, std::int32_t page_count) {
  // The count is stored as decimal text; InsertUncounted stores empty text instead.
  model_.InsertFirst(path, QString::number(page_count));
}

void CListPage::InsertUncounted(const QString& path) { model_.InsertFirst(path, QString()); }

void CListPage::LoadJson(const nlohmann::json& list) {
  DialogCounter counter(this, pool_);
  model_.LoadJson(list, counter);
}

QString CListPage::TakeCountFailure() { return model_.TakeCountFailure(); }

void CListPage::SaveJson(nlohmann::json& list) { list = model_.SaveJson(); }

QString CListPage::ReplaceWith(const QString& document, std::optional<std::int32_t> page_count,
                               bool count, QWidget* parent) {
  DialogCounter counter(parent, pool_);
  return model_.ReplaceWith(document, page_count, count, counter);
}

int CListPage::AddDocuments(const QStringList& paths, int index, QWidget* parent,
                            bool expand_folders, bool select) {
  DialogCounter counter(parent, pool_);
  // No value means the user cancelled the counting; nothing is shown or selected then.
  const std::optional<EnteredRows> entered =
      model_.EnterCounted(paths, index, expand_folders, counter);
  if (!entered) return 0;
  ShowEntered(*entered, select);
  return entered->count;
}

// E.g. first 3 and count 2 give end 5: row 5, the first after the new rows, is scrolled to when
// the list has one, then rows 3 and 4 replace the selection across all columns and row 3 becomes
// current without changing it.
void CListPage::ShowEntered(const EnteredRows& entered, bool select) {
  const int end = entered.first + entered.count;
  CListControlWithTip* view = List();
  if (end < GetCount()) view->scrollTo(rows_->index(end, 0));
  if (!select || entered.count == 0) return;
  QItemSelectionModel* selection = view->selectionModel();
  selection->select(QItemSelection(rows_->index(entered.first, 0),
                                   rows_->index(end - 1, DocumentRows::kColumnCount - 1)),
                    QItemSelectionModel::ClearAndSelect);
  selection->setCurrentIndex(rows_->index(entered.first, 0), QItemSelectionModel::NoUpdate);
}

bool CListPage::event(QEvent* event) {
  if (event->type() == kCommandEventType) {
    OnCommand(static_cast<CommandEvent*>(event)->id());
    return true;
  }
  // The result is set to 0 even when the message carries no RenameNotice.
  if (event->type() == static_cast<QEvent::Type>(WM_LIST_DOCUMENT_RENAMED)) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (const auto* notice = message->payload<RenameNotice>()) OnDocumentRenamed(*notice);
    message->result = 0;
    return true;
  }
  return WizardPage::event(event);
}

// Only Insert and Remove are handled here; every other id, the move buttons among them, goes to
// WizardPage::OnButton.
void CListPage::OnButton(int id) {
  if (id == kIdInsert || id == kIdRemove)
    OnCommand(id);
  else
    WizardPage::OnButton(id);
}

void CListPage::OnCommand(int id) {
  switch (id) {
    case kIdInsert: OnInsert(); break;
    // The landing offset picks the moved row: moving up it sits in the swap's upper row, moving
    // down one row below.
    case kIdMoveUp: MoveSelection(MoveSelectedUp, 0); break;
    case kIdMoveDown: MoveSelection(MoveSelectedDown, 1); break;
    case kIdRemove: OnRemove(); break;
    case kIdOpenDocument: OnOpen(); break;
    default: break;
  }
}

bool CListPage::OnEditCommand(int id) {
  switch (id) {
    case ID_EDIT_COPY: OnCopy(); return true;
    case ID_EDIT_CUT: OnCut(); return true;
    case ID_EDIT_PASTE: OnPaste(); return true;
    case ID_EDIT_SELECT_ALL: OnSelectAll(); return true;
    default: return false;
  }
}

// Ids that are not the page's give no value, so the caller decides for them.
std::optional<bool> CListPage::EditCommandEnabled(int id) const {
  switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: return HasSelection();
    case ID_EDIT_PASTE: {
      const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
      return offered != nullptr && OffersDocuments(*offered);
    }
    // Select all needs at least one row; copy and cut need a selection, paste needs documents on
    // the clipboard.
    case ID_EDIT_SELECT_ALL: return !IsEmpty();
    default: return std::nullopt;
  }
}

// One flag per row, set for each row that selectedRows reports.
std::vector<bool> CListPage::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(GetCount()), false);
  for (const QModelIndex& index : List()->selectionModel()->selectedRows())
    selected[static_cast<std::size_t>(index.row())] = true;
  return selected;
}

bool CListPage::HasSelection() const { return List()->selectionModel()->hasSelection(); }

void CListPage::Select(const std::vector<bool>& rows) {
  QItemSelection selection;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row]) continue;
    const int at = static_cast<int>(row);
    selection.select(rows_->index(at, 0), rows_->index(at, DocumentRows::kColumnCount - 1));
  }
  List()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CListPage::Beep() {
  QApplication::beep();
  emit beeped();
}

// plan_move may rewrite `selected`, which is reselected as it then stands; each returned row is
// swapped with the next, in the order given. None means nothing can move, and the page beeps.
void CListPage::MoveSelection(std::vector<int> (*plan_move)(std::vector<bool>&), int landing) {
  std::vector<bool> selected = SelectedRows();
  const std::vector<int> swaps = plan_move(selected);
  if (swaps.empty()) {
    Beep();
    return;
  }
  QItemSelectionModel* selection = List()->selectionModel();
  int current = selection->currentIndex().isValid() ? selection->currentIndex().row() : -1;
  for (const int row : swaps) {
    rows_->SwapWithNext(row);
    // The current row follows its row: e.g. current 4 and a swap of rows 3 and 4 leave it at 3. No
    // current row stays -1 and is not set.
    if (current == row)
      current = row + 1;
    else if (current == row + 1)
      current = row;
  }
  if (current >= 0)
    selection->setCurrentIndex(rows_->index(current, 0), QItemSelectionModel::NoUpdate);
  Select(selected);
  List()->scrollTo(rows_->index(swaps.front() + landing, 0));
}

void CListPage::OnRemove() {
  const std::vector<bool> selected = SelectedRows();
  if (std::ranges::find(selected, true) == selected.end()) {
    Beep();
    return;
  }
  // Removed from the bottom up, so rows still to be removed keep their numbers.
  for (int row = GetCount() - 1; row >= 0; --row)
    if (selected[static_cast<std::size_t>(row)]) rows_->removeRow(row);
}

// Opens only the first selected row's file, as a local file URL; OpenOrSay reports an open that
// fails.
void CListPage::OnOpen() {
  if (!List()->hasFocus()) return;
  const std::vector<bool> selected = SelectedRows();
  const auto first = std::ranges::find(selected, true);
  if (first == selected.end()) return;
  OpenOrSay(LocalFileUrl(GetPath(static_cast<int>(std::distance(selected.begin(), first)))), this);
}

void CListPage::OnSelectAll() { List()->selectAll(); }

void CListPage::OnColumnClick(int column) { model_.SortBy(column); }

void CListPage::OnDocumentRenamed(const RenameNotice& notice) {
  model_.Rename(notice.item, QString::fromStdU16String(notice.old_path),
                QString::fromStdU16String(notice.new_path));
}

void CListPage::OnCopy() {
  QStringList paths;
  const std::vector<bool> selected = SelectedRows();
  // Paths follow the list's order, not the order in which the rows were selected.
  for (int row = 0; row < GetCount(); ++row)
    if (selected[static_cast<std::size_t>(row)]) paths.push_back(GetPath(row));
  if (paths.isEmpty()) return;
  // The clipboard takes ownership of the released mime data.
  QGuiApplication::clipboard()->setMimeData(DocumentMimeData(paths).release());
}

void CListPage::OnCut() {
  // Without a selection nothing happens; OnRemove alone would beep.
  if (!HasSelection()) return;
  OnCopy();
  OnRemove();
}

void CListPage::OnPaste() {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  if (offered == nullptr || !OffersDocuments(*offered)) return;
  const QStringList paths = DocumentPaths(*offered);
  // The list makes its first row current whenever it takes the focus from the keyboard, so
  // only a selected current row marks where the documents go.
  const QModelIndex current = List()->currentIndex();
  const bool marked =
      current.isValid() && List()->selectionModel()->isRowSelected(current.row(), {});
  // The largest int lies past every row, which AddDocuments takes as the end of the list.
  AddUserDocuments(paths, marked ? current.row() : std::numeric_limits<int>::max());
}

// Dropped and pasted documents arrive in event handlers, through which nothing may be thrown:
// engines that cannot be found are said in a message box.
void CListPage::AddUserDocuments(const QStringList& paths, int index) {
  try {
    // Folders among the paths are expanded, and the entered rows are selected.
    AddDocuments(paths, index, this, true, true);
  } catch (const std::exception& error) {
    // The box's title is string resource 128; the exception text is read as local 8-bit text.
    QMessageBox::warning(this, LoadResourceString(128), QString::fromLocal8Bit(error.what()));
  }
}

// A folder that no file manager can show is said, like every open that fails.
void CListPage::OnInsert() {
  // Always returns true once the folder has been handed to OpenOrSay, whether or not it opened.
  OpenDocumentsFolder([this](const QUrl& url) {
    OpenOrSay(url, this);
    return true;
  });
}

}  // namespace numdesk
