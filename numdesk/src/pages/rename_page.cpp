#include "pages/rename_page.hpp"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <array>

namespace numdesk {
namespace {

constexpr int kIdKeepPageNames = 1050;
constexpr int kIdKeepDocumentNames = 1055;
constexpr int kIdPagePattern = 1080;
constexpr int kIdDocumentPattern = 1081;

// The sample captions stand until the choices are built from the starting number.
constexpr auto kControls = std::to_array<ControlSpec>({
    {1074, ControlKind::kGroupBox, u"Pages", {7, 3, 267, 72}},
    {kIdKeepPageNames, ControlKind::kRadioButton, u"Don't rename the pages.", {14, 14, 252, 10}},
    {1051, ControlKind::kRadioButton, u"000001", {14, 26, 252, 10}},
    {1052, ControlKind::kRadioButton, u"000001-000123", {14, 38, 252, 10}},
    {1083, ControlKind::kLabel, u"Rename the pages like this:", {14, 50, 252, 8}},
    {kIdPagePattern, ControlKind::kMultiLineEdit, u"", {14, 59, 252, 13}},
    {1073, ControlKind::kGroupBox, u"Documents", {7, 78, 267, 124}},
    {kIdKeepDocumentNames, ControlKind::kRadioButton, u"Don't rename the documents.", {14, 89, 252, 10}},
    {1056, ControlKind::kRadioButton, u"000001.pdf", {14, 101, 252, 10}},
    {1057, ControlKind::kRadioButton, u"000001-000123.pdf", {14, 113, 252, 10}},
    {1058, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001.pdf", {14, 125, 252, 10}},
    {1059, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001-000123.pdf", {14, 137, 252, 10}},
    {1060, ControlKind::kRadioButton, u"000001 Halvik vs. Halvik.pdf", {14, 149, 252, 10}},
    {1061, ControlKind::kRadioButton, u"000001-000123 Halvik vs. Halvik.pdf", {14, 161, 252, 10}},
    {1084, ControlKind::kLabel, u"Rename the documents like this:", {14, 175, 252, 8}},
    {kIdDocumentPattern, ControlKind::kMultiLineEdit, u"", {14, 185, 252, 13}},
    {1022, ControlKind::kPushButton, u"<< &Back", {168, 207, 50, 14}},
    {1003, ControlKind::kPushButton, u"&Next >>", {224, 207, 50, 14}},
});

}  // namespace

CRenamePage::CRenamePage(QWidget* parent) : WizardPage(kControls, {281, 226}, parent) {
  // The pattern boxes are one line high: no room for scroll bars or a wide margin.
  for (int id : {kIdPagePattern, kIdDocumentPattern}) {
    auto* box = ControlAs<QPlainTextEdit>(id);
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
