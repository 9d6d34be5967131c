#include "pages/list_page.hpp"

#include <QAbstractButton>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <array>

#include "resources/string_table.hpp"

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
    {kIdMoveUp, ControlKind::kIconButton, u"", {263, 58, 29, 28}},
    {kIdMoveDown, ControlKind::kIconButton, u"", {263, 97, 29, 28}},
    {kIdRemove, ControlKind::kIconButton, u"", {263, 136, 29, 28}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 190, 50, 14}},
    {1022, ControlKind::kPushButton, u"<< &Back", {167, 190, 50, 14}},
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

CListPage::CListPage(QWidget* parent) : WizardPage(kControls, {299, 211}, parent) {
  QTreeWidget* rows = list();
  rows->setHeaderLabels({LoadResourceString(61205), LoadResourceString(61204),
                         LoadResourceString(61206)});
  for (int column = kDocumentColumn; column <= kFolderColumn; ++column)
    rows->setColumnWidth(column, kColumnWidth);
  for (const IconButton& button : kIconButtons) {
    auto* control = ControlAs<QAbstractButton>(button.id);
    const QIcon icon = style()->standardIcon(button.icon);
    control->setIcon(icon);
    control->setIconSize(icon.actualSize(QSize(32, 32)));
    control->setToolTip(LoadResourceString(button.tool_tip));
  }
}

QTreeWidget* CListPage::list() const { return ControlAs<QTreeWidget>(kIdList); }

int CListPage::GetCount() const { return list()->topLevelItemCount(); }

QString CListPage::GetPath(int row) const {
  const QTreeWidgetItem* item = list()->topLevelItem(row);
  if (item == nullptr) return {};
  return item->text(kFolderColumn) + u'/' + item->text(kDocumentColumn);
}

void CListPage::Clear() { list()->clear(); }

void CListPage::InsertDocument(const QString& path, std::int32_t page_count) {
  const qsizetype slash = path.lastIndexOf(u'/');
  auto* item = new QTreeWidgetItem;
  item->setText(kDocumentColumn, path.mid(slash + 1));
  item->setText(kPagesColumn, QString::number(page_count));
  item->setText(kFolderColumn, slash < 0 ? QString() : path.left(slash));
  list()->insertTopLevelItem(0, item);
}

}  // namespace numdesk
