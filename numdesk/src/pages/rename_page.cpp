#include "pages/rename_page.hpp"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <array>

#include "controls/varns_edit_ctrl.hpp"

namespace numdesk {
namespace {

constexpr int kIdKeepPageNames = 1050;
constexpr int kIdKeepDocumentNames = 1055;
constexpr int kIdPagePattern = 1080;
constexpr int kIdDocumentPattern = 1081;

// The sample captions stand until the choices are built from the starting number.
constexpr auto kControls = std::to_array<ControlSpec>({
    {1074, ControlKind::kGroupBox, u"Pages", {7, 3, 267, 62}},
    {kIdKeepPageNames, ControlKind::kRadioButton, u"Don't rename the pages.", {14, 14, 252, 10}},
    {1051, ControlKind::kRadioButton, u"000001", {14, 26, 122, 10}},
    {1052, ControlKind::kRadioButton, u"000001-000123", {140, 26, 126, 10}},
    {1083, ControlKind::kLabel, u"Rename the pages like this:", {14, 39, 252, 8}},
    {kIdPagePattern, ControlKind::kPatternBox, u"", {14, 48, 252, 13}},
    {1073, ControlKind::kGroupBox, u"Documents", {7, 68, 267, 132}},
    {kIdKeepDocumentNames, ControlKind::kRadioButton, u"Don't rename the documents.", {14, 79, 252, 10}},
    {1056, ControlKind::kRadioButton, u"000001.pdf", {14, 91, 122, 10}},
    {1057, ControlKind::kRadioButton, u"000001-000123.pdf", {140, 91, 126, 10}},
    {1058, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001.pdf", {14, 103, 252, 10}},
    {1059, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001-000123.pdf", {14, 115, 252, 10}},
    {1060, ControlKind::kRadioButton, u"000001 Halvik vs. Halvik.pdf", {14, 127, 252, 10}},
    {1061, ControlKind::kRadioButton, u"000001-000123 Halvik vs. Halvik.pdf", {14, 139, 252, 10}},
    {1084, ControlKind::kLabel, u"Rename the documents like this:", {14, 153, 252, 8}},
    {kIdDocumentPattern, ControlKind::kPatternBox, u"", {14, 163, 252, 13}},
    {1022, ControlKind::kPushButton, u"<< &Back", {168, 207, 50, 14}},
    {1003, ControlKind::kPushButton, u"&Next >>", {224, 207, 50, 14}},
});

// How the controls follow the page's edges: paired choices share a row, each half its side.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1003, 8}, {1022, 8}, {1073, 15}, {1074, 3}, {1051, 0x101}, {1052, 0x102}, {1056, 0x101},
    {1057, 0x102}, {1058, 3}, {1059, 3}, {1060, 3}, {1061, 3}, {kIdDocumentPattern, 3},
    {kIdPagePattern, 3},
});

}  // namespace

CRenamePage::CRenamePage(QWidget* parent) : WizardPage(kControls, {281, 226}, kAnchors, parent) {
  // The pattern boxes are one line high: no room for scroll bars or a wide margin.
  for (int id : {kIdPagePattern, kIdDocumentPattern}) {
    auto* box = ControlAs<VarnsEditCtrl>(id);
    box->EnableChangeNotifications();
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
  }
  ControlAs<QAbstractButton>(kIdKeepPageNames)->click();
  ChooseKeepDocumentNames();
}

void CRenamePage::SetAdvanced(bool on) {
  for (int id : {kIdPagePattern, kIdDocumentPattern}) {
    QWidget* box = Control(id);
    if (!on && box->hasFocus()) focusNextChild();
    box->setVisible(on);
  }
}

void CRenamePage::ChooseKeepDocumentNames() {
  ControlAs<QAbstractButton>(kIdKeepDocumentNames)->click();
}

}  // namespace numdesk
