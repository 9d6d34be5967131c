#include "pages/rename_page.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <array>

#include "controls/varns_edit_ctrl.hpp"
#include "settings/dialog_json_binder.hpp"
#include "settings/state_keys.hpp"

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

constexpr auto kPageChoices = std::to_array<CRenamePage::Choice>({
    {kIdKeepPageNames, 0}, {1051, 1}, {1052, 2}, {0, 3}});
constexpr auto kDocumentChoices = std::to_array<CRenamePage::Choice>({
    {kIdKeepDocumentNames, 0}, {1056, 1}, {1057, 2}, {1058, 3}, {1059, 4}, {1060, 5}, {1061, 6},
    {0, 7}});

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
  for (auto [choices, current] : {std::pair(std::span<const Choice>(kPageChoices), &page_choice_),
                                  std::pair(std::span<const Choice>(kDocumentChoices), &document_choice_)}) {
    for (const Choice& choice : choices) {
      if (choice.radio_id == 0) continue;
      connect(ControlAs<QAbstractButton>(choice.radio_id), &QAbstractButton::clicked, this,
              [current, index = choice.index] { *current = index; });
    }
  }
  ControlAs<QAbstractButton>(kIdKeepPageNames)->click();
  ChooseKeepDocumentNames();
}

void CRenamePage::LoadJson(const nlohmann::json& member) {
  DialogJsonBinder binder(*this, member);
  binder.LoadRichText(kIdDocumentPattern, kRenameDocCustomKey);
  binder.LoadRichText(kIdPagePattern, kRenamePageCustomKey);
  // Looked up on a copy, as the binder does: a missing key reads as null and is refused.
  nlohmann::json keys = member;
  Choose(kDocumentChoices, JsonToInt32(keys[kRenameDocKey]), document_choice_);
  Choose(kPageChoices, JsonToInt32(keys[kRenamePageKey]), page_choice_);
}

// The radio button of a listed choice is clicked; the box's own pattern has none, so no radio
// button stays checked. An index that no choice has selects nothing.
void CRenamePage::Choose(std::span<const Choice> choices, std::int32_t index,
                         std::int32_t& current) {
  for (const Choice& choice : choices) {
    if (choice.index != index) continue;
    if (choice.radio_id != 0) {
      ControlAs<QAbstractButton>(choice.radio_id)->click();
      return;
    }
    for (const Choice& other : choices) {
      if (other.radio_id == 0) continue;
      auto* radio = ControlAs<QAbstractButton>(other.radio_id);
      QButtonGroup* group = radio->group();
      if (group != nullptr) group->setExclusive(false);
      radio->setChecked(false);
      if (group != nullptr) group->setExclusive(true);
    }
    current = index;
    return;
  }
}

nlohmann::json CRenamePage::SaveJson() {
  DialogJsonBinder binder(*this);
  binder.SaveRichText(kIdDocumentPattern, kRenameDocCustomKey);
  binder.SaveRichText(kIdPagePattern, kRenamePageCustomKey);
  nlohmann::json member = binder.value();
  member[kRenameDocKey] = document_choice_;
  member[kRenamePageKey] = page_choice_;
  return member;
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
