#include "pages/run_page.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <array>

#include "labels/label_papers.hpp"
#include "settings/bound_controls.hpp"
#include "shell/app_messages.hpp"
#include "shell/window_messages.hpp"

namespace numdesk {
namespace {

constexpr int kIdStampAll = 1018;
constexpr int kIdUndo = 1019;
constexpr int kIdLabels = 1020;
constexpr int kIdStampFirst = 1088;
constexpr int kIdPapers = 1064;
constexpr int kIdCancel = 1047;
constexpr int kIdLog = 1017;
constexpr int kIdExport = 1090;

constexpr auto kControls = std::to_array<ControlSpec>({
    {1048, ControlKind::kGroupBox, u"Action", {7, 3, 266, 70}},
    {kIdStampAll, ControlKind::kRadioButton, u"Stamp &All Pages", {14, 15, 120, 10}},
    {kIdStampFirst, ControlKind::kRadioButton, u"Sta&mp First Pages", {14, 28, 120, 10}},
    {kIdUndo, ControlKind::kRadioButton, u"&Undo Stamps", {14, 41, 120, 10}},
    {kIdLabels, ControlKind::kRadioButton, u"Create &Label Sheet:", {14, 55, 86, 10}},
    {kIdPapers, ControlKind::kDropDownList, u"", {102, 53, 164, 14}, kDisabled},
    {kIdRun, ControlKind::kPushButton, u"&Run", {7, 79, 50, 14}},
    {kIdCancel, ControlKind::kPushButton, u"&Cancel", {61, 79, 50, 14}, kDisabled},
    {1026, ControlKind::kProgressBar, u"", {7, 97, 266, 10}},
    {kIdLog, ControlKind::kReadOnlyMultiLineEdit, u"", {7, 111, 266, 63}},
    {1022, ControlKind::kPushButton, u"<< &Back", {167, 179, 50, 14}},
    {kIdExport, ControlKind::kPushButton, u"E&xport...", {223, 179, 50, 14}, kDisabled},
});

// How the controls follow the page's edges.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1048, 3}, {kIdRun, 0x101}, {kIdCancel, 0x102}, {1026, 3}, {kIdLog, 15}, {1022, 8},
    {kIdExport, 8},
});

}  // namespace

CRunPage::CRunPage(QWidget* parent) : WizardPage(kControls, {280, 198}, kAnchors, parent) {
  auto* papers = ControlAs<QComboBox>(kIdPapers);
  for (const LabelPaperEntry& paper : LabelPapers())
    papers->addItem(QString::fromUtf16(paper.name.data(), static_cast<qsizetype>(paper.name.size())));
  SelectAction(kIdStampAll);
  for (int id : {kIdStampAll, kIdUndo, kIdLabels})
    connect(ControlAs<QAbstractButton>(id), &QAbstractButton::toggled, this,
            [this] { OnActionChanged(); });
}

void CRunPage::ClearLog() {
  ControlAs<QPlainTextEdit>(kIdLog)->clear();
  Control(kIdExport)->setEnabled(false);
}

void CRunPage::OnClose() {
  if (view_ != nullptr) PostAppMessage(view_, WM_VIEW_SAVE_STATE);
  PostAppMessage(window(), WM_FRAME_CLOSE);
}

void CRunPage::LoadJson(const nlohmann::json& member) {
  DialogJsonBinder binder(*this, member);
  LoadBoundControls(binder, kRunControls);
  binder.LoadString(csv_text_, kRunCsvKey);
  OnActionChanged();
  Control(kIdExport)->setEnabled(!ControlAs<QPlainTextEdit>(kIdLog)->document()->isEmpty());
}

nlohmann::json CRunPage::SaveJson() {
  DialogJsonBinder binder(*this);
  SaveBoundControls(binder, kRunControls);
  binder.SaveString(csv_text_, kRunCsvKey);
  return binder.value();
}

void CRunPage::SelectAction(int id) {
  ControlAs<QAbstractButton>(id)->setChecked(true);
  OnActionChanged();
}

// The paper list matters only for a label sheet.
void CRunPage::OnActionChanged() {
  Control(kIdPapers)->setEnabled(ControlAs<QAbstractButton>(kIdLabels)->isChecked());
}

}  // namespace numdesk
