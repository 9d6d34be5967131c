#include "pages/rename_page.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <array>
#include <utility>

#include "controls/varns_edit_ctrl.hpp"
#include "pages/bates_page.hpp"
#include "patterns/name_pattern.hpp"
#include "patterns/name_pattern_check.hpp"
#include "resources/string_table.hpp"
#include "settings/dialog_json_binder.hpp"
#include "settings/state_keys.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "resources/utf8_text.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kIdKeepPageNames = 1050;
constexpr int kIdKeepDocumentNames = 1055;
constexpr int kIdPagePattern = 1080;
constexpr int kIdDocumentPattern = 1081;
// In place of the pattern boxes outside advanced mode (until then hidden, as the boxes show):
// what the current choice gives.
constexpr int kIdPageExample = 1085;
constexpr int kIdDocumentExample = 1086;

// The sample captions stand until the choices are built from the starting number.
constexpr auto kControls = std::to_array<ControlSpec>({
    {1074, ControlKind::kGroupBox, u"Pages", {7, 3, 267, 62}},
    {kIdKeepPageNames, ControlKind::kRadioButton, u"Don't rename the pages.", {14, 14, 252, 10}},
    {1051, ControlKind::kRadioButton, u"000001", {14, 26, 122, 10}},
    {1052, ControlKind::kRadioButton, u"000001-000123", {140, 26, 126, 10}},
    {1083, ControlKind::kLabel, u"Rename the pages like this:", {14, 39, 252, 8}},
    {kIdPagePattern, ControlKind::kPatternBox, u"", {14, 48, 252, 13}},
    {kIdPageExample, ControlKind::kLabel, u"", {20, 50, 246, 10}, kHidden},
    {1073, ControlKind::kGroupBox, u"Documents", {7, 68, 267, 132}},
    {kIdKeepDocumentNames,
     ControlKind::kRadioButton,
     u"Don't rename the documents.",
     {14, 79, 252, 10}},
    {1056, ControlKind::kRadioButton, u"000001.pdf", {14, 91, 122, 10}},
    {1057, ControlKind::kRadioButton, u"000001-000123.pdf", {140, 91, 126, 10}},
    {1058, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001.pdf", {14, 103, 252, 10}},
    {1059, ControlKind::kRadioButton, u"Halvik vs. Halvik 000001-000123.pdf", {14, 115, 252, 10}},
    {1060, ControlKind::kRadioButton, u"000001 Halvik vs. Halvik.pdf", {14, 127, 252, 10}},
    {1061, ControlKind::kRadioButton, u"000001-000123 Halvik vs. Halvik.pdf", {14, 139, 252, 10}},
    {1084, ControlKind::kLabel, u"Rename the documents like this:", {14, 153, 252, 8}},
    {kIdDocumentPattern, ControlKind::kPatternBox, u"", {14, 163, 252, 13}},
    {kIdDocumentExample, ControlKind::kLabel, u"", {20, 165, 246, 10}, kHidden},
    {1022, ControlKind::kPushButton, u"<< &Back", {168, 207, 50, 14}},
    {1003, ControlKind::kPushButton, u"&Next >>", {224, 207, 50, 14}},
});

// How the controls follow the page's edges: paired choices share a row, each half its side.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1003, 0x0A},
    {1022, 0x0A},
    {1073, 15},
    {1074, 3},
    {1051, 0x101},
    {1052, 0x102},
    {1056, 0x101},
    {1057, 0x102},
    {1058, 3},
    {1059, 3},
    {1060, 3},
    {1061, 3},
    {kIdDocumentPattern, 3},
    {kIdPagePattern, 3},
    {kIdDocumentExample, 3},
    {kIdPageExample, 3},
});

// Each set's radio buttons by choice index; the box's own choice, the last, has none.
constexpr std::array kPageRadios = {kIdKeepPageNames, 1051, 1052};
constexpr std::array kDocumentRadios = {kIdKeepDocumentNames, 1056, 1057, 1058, 1059, 1060, 1061};
static_assert(kPageRadios.size() == RenameChoiceState::CustomIndex(RenameSet::kPages));
static_assert(kDocumentRadios.size() == RenameChoiceState::CustomIndex(RenameSet::kDocuments));

// By RenameSet.
constexpr std::array<CRenamePage::ChoiceSet, 2> kChoiceSets = {{
    {RenameSet::kPages, kPageRadios, kIdPagePattern, kIdPageExample,
     u"The pages keep their labels."},
    {RenameSet::kDocuments, kDocumentRadios, kIdDocumentPattern, kIdDocumentExample,
     u"The documents keep their names."},
}};
constexpr const CRenamePage::ChoiceSet& kPageSet = kChoiceSets[0];
constexpr const CRenamePage::ChoiceSet& kDocumentSet = kChoiceSets[1];

}  // namespace

CRenamePage::CRenamePage(QWidget* parent)
    : WizardPage(kControls, {281, 226}, kAnchors, parent),
      ui_{.page_pattern = &control_map().As<VarnsEditCtrl>(kIdPagePattern),
          .document_pattern = &control_map().As<VarnsEditCtrl>(kIdDocumentPattern)} {
  // The pattern boxes are one line high: no room for scroll bars or a wide margin.
  for (VarnsEditCtrl* box : {ui_.page_pattern, ui_.document_pattern}) {
    box->EnableChangeNotifications();
    box->SetSingleLine();
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
  }
  for (const ChoiceSet& set : kChoiceSets) {
    // A file name's text, never markup.
    control_map().As<QLabel>(set.example_id).setTextFormat(Qt::PlainText);
    for (std::size_t index = 0; index < set.radio_ids.size(); ++index) {
      const int id = set.radio_ids[index];
      QAbstractButton* radio = radios_[id] = &control_map().As<QAbstractButton>(id);
      // The box's own choice checks no radio button, which an exclusive group cannot show:
      // the page keeps each set to one checked button itself.
      if (QButtonGroup* group = radio->group()) group->setExclusive(false);
      connect(radio, &QAbstractButton::clicked, this,
              [this, &set, index] { state_.Select(set.set, static_cast<std::int32_t>(index)); });
    }
    connect(Box(set.box_id), &QPlainTextEdit::textChanged, this,
            [this, &set] { OnPatternChanged(set); });
  }
  state_.SetChoiceMadeHandler(
      [this](RenameSet set) { ShowChoice(kChoiceSets[static_cast<std::size_t>(set)]); });
  state_.Select(RenameSet::kPages, RenameChoiceState::kKeepNames);
  ChooseKeepDocumentNames();
}

VarnsEditCtrl* CRenamePage::Box(int box_id) const {
  return box_id == kIdPagePattern ? ui_.page_pattern : ui_.document_pattern;
}

void CRenamePage::Apply() {
  if (bates_page_ == nullptr) return;
  state_.Offer(Utf8FromText(bates_page_->GetNumberText()));
  for (const ChoiceSet& set : kChoiceSets) {
    ShowOffered(set);
    ShowCurrentPattern(set);
  }
}

void CRenamePage::ShowOffered(const ChoiceSet& set) {
  for (std::size_t index = RenameChoiceState::kKeepNames + 1; index < set.radio_ids.size();
       ++index) {
    QAbstractButton* radio = radios_.at(set.radio_ids[index]);
    const auto choice = static_cast<std::int32_t>(index);
    if (!state_.IsOffered(set.set, choice)) {
      if (radio->hasFocus()) focusNextChild();
      radio->hide();
      continue;
    }
    radio->setText(TextFromUtf8(state_.Caption(set.set, choice)));
    radio->show();
  }
}

void CRenamePage::ShowChoice(const ChoiceSet& set) {
  const std::int32_t current = state_.Current(set.set);
  QAbstractButton* chosen = state_.IsCustom(set.set)
                                ? nullptr
                                : radios_.at(set.radio_ids[static_cast<std::size_t>(current)]);
  if (chosen != nullptr) chosen->setChecked(true);
  for (int id : set.radio_ids)
    if (QAbstractButton* radio = radios_.at(id); radio != chosen) radio->setChecked(false);
  if (chosen != nullptr) ShowCurrentPattern(set);
}

// Typing makes the box's text the pattern; no radio button stays checked.
void CRenamePage::OnPatternChanged(const ChoiceSet& set) {
  if (suppress_changes_) return;
  state_.Type(set.set, BoxPattern(set.box_id));
}

void CRenamePage::ShowCurrentPattern(const ChoiceSet& set) {
  {
    const QScopedValueRollback writing(suppress_changes_, true);
    SetEditText(*Box(set.box_id), TextFromUtf8(state_.CurrentPattern(set.set)));
  }
  // The radio button's caption, its "&" no longer doubled.
  const std::int32_t current = state_.Current(set.set);
  const bool sample = current != RenameChoiceState::kKeepNames && !state_.IsCustom(set.set);
  control_map()
      .As<QLabel>(set.example_id)
      .setText(sample ? TextFromUtf8(state_.Caption(set.set, current))
                            .replace(QStringLiteral("&&"), QStringLiteral("&"))
                      : QString::fromUtf16(set.keep_names));
}

std::string CRenamePage::BoxPattern(int box_id) const {
  return Utf8FromText(EditText(*Box(box_id)));
}

std::string CRenamePage::GetPagePattern() const { return state_.UsedPattern(RenameSet::kPages); }

std::string CRenamePage::GetDocumentPattern() const {
  return state_.UsedPattern(RenameSet::kDocuments);
}

bool CRenamePage::Validate() {
  const QString text = EditText(*ui_.document_pattern);
  NamePatternContext scratch;
  NamePattern pattern;
  pattern.Parse(Utf8FromText(text.trimmed()), scratch);
  if (pattern.Text().empty()) return true;
  const NamePatternCheck check = CheckNamePattern(pattern);
  if (check.result == NamePatternCheckResult::kUsable) return true;
  QString message;
  if (check.result == NamePatternCheckResult::kBadCharacter)
    message = LoadResourceString(131).replace(
        QStringLiteral("%c"), QChar(static_cast<unsigned char>(check.bad_character)));
  else
    message = LoadResourceString(132);
  QMessageBox::warning(this, LoadResourceString(130), message, QMessageBox::Ok);
  PostAppMessage(this, WM_PAGE_FOCUS_CONTROL, kIdDocumentPattern);
  return false;
}

void CRenamePage::LoadJson(const nlohmann::json& member) {
  {
    // The boxes take the stored texts; the stored indices say which choices are current.
    const QScopedValueRollback writing(suppress_changes_, true);
    DialogJsonBinder binder(control_map(), member);
    binder.LoadRichText(kIdDocumentPattern, kRenameDocCustomKey);
    binder.LoadRichText(kIdPagePattern, kRenamePageCustomKey);
  }
  // The stored texts are the hand-made patterns, kept whichever choice is current.
  for (const ChoiceSet& set : kChoiceSets) state_.SetCustomPattern(set.set, BoxPattern(set.box_id));
  // Looked up on a copy, as the binder does: a missing key reads as null and is refused.
  nlohmann::json keys = member;
  state_.Select(RenameSet::kDocuments, JsonToInt32(keys[kRenameDocKey]));
  state_.Select(RenameSet::kPages, JsonToInt32(keys[kRenamePageKey]));
  // A box's own pattern counts only while the box can be seen and changed.
  state_.DropHiddenCustomChoices();
}

nlohmann::json CRenamePage::SaveJson() {
  DialogJsonBinder binder(control_map());
  // The custom keys keep the user's own patterns also while a radio button's choice stands in
  // the box, or while the hidden boxes of simple mode gave way to their fallback choices.
  for (const auto& [set, key] :
       {std::pair{kDocumentSet, kRenameDocCustomKey}, std::pair{kPageSet, kRenamePageCustomKey}}) {
    if (state_.IsCustom(set.set))
      binder.SaveRichText(set.box_id, key);
    else
      binder.SaveString(state_.CustomPattern(set.set), key);
  }
  nlohmann::json member = binder.value();
  member[kRenameDocKey] = state_.Current(RenameSet::kDocuments);
  member[kRenamePageKey] = state_.Current(RenameSet::kPages);
  return member;
}

void CRenamePage::SetAdvanced(bool on) {
  for (const ChoiceSet& set : kChoiceSets) {
    QWidget* box = Box(set.box_id);
    if (!on && box->hasFocus()) focusNextChild();
    box->setVisible(on);
    control_map().As<QLabel>(set.example_id).setVisible(!on);
  }
  state_.SetAdvanced(on);
}

void CRenamePage::ChooseKeepDocumentNames() {
  state_.Select(RenameSet::kDocuments, RenameChoiceState::kKeepNames);
}

std::int32_t CRenamePage::DocumentChoice() const { return state_.Current(RenameSet::kDocuments); }

void CRenamePage::SelectDocumentChoice(std::int32_t choice) {
  state_.Select(RenameSet::kDocuments, choice);
}

void CRenamePage::showEvent(QShowEvent* event) {
  WizardPage::showEvent(event);
  // Built once the page is up, from the starting number as it stands now.
  PostAppMessage(this, WM_RENAME_REFRESH);
}

bool CRenamePage::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(WM_RENAME_REFRESH)) {
    Apply();
    return true;
  }
  if (event->type() == kCommandEventType) {
    const int id = static_cast<CommandEvent*>(event)->id();
    if (id == kIdNextPage || id == kIdPreviousPage) {
      PostToMainWindow(id);
      return true;
    }
  }
  return WizardPage::event(event);
}

void CRenamePage::OnButton(int id) {
  if (id == kIdNext) {
    if (Validate()) PostToMainWindow(kIdNextPage);
    return;
  }
  WizardPage::OnButton(id);
}

}  // namespace numdesk
