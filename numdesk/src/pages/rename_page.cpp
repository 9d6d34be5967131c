#include "pages/rename_page.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "controls/varns_edit_ctrl.hpp"
#include "pages/bates_page.hpp"
#include "pages/rename_choices.hpp"
#include "patterns/name_pattern_check.hpp"
#include "resources/string_table.hpp"
#include "settings/dialog_json_binder.hpp"
#include "settings/state_keys.hpp"
#include "shell/app_messages.hpp"
#include "shell/window_messages.hpp"
#include "text/utf8_text.hpp"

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

constexpr int kIdCustomPage = 1053;
constexpr int kIdCustomDocument = 1062;

constexpr auto kPageChoices = std::to_array<CRenamePage::ChoiceEntry>({
    {kIdKeepPageNames, 0}, {1051, 1}, {1052, 2}, {kIdCustomPage, 3}});
constexpr auto kDocumentChoices = std::to_array<CRenamePage::ChoiceEntry>({
    {kIdKeepDocumentNames, 0}, {1056, 1}, {1057, 2}, {1058, 3}, {1059, 4}, {1060, 5}, {1061, 6},
    {kIdCustomDocument, 7}});

constexpr CRenamePage::ChoiceSet kPageSet{kPageChoices, kIdPagePattern, kIdCustomPage,
                                          kIdKeepPageNames};
constexpr CRenamePage::ChoiceSet kDocumentSet{kDocumentChoices, kIdDocumentPattern,
                                              kIdCustomDocument, kIdKeepDocumentNames};
constexpr std::array kChoiceSets = {kPageSet, kDocumentSet};

// The sample choices: the radio buttons between "don't rename" and the box's own choice.
std::span<const CRenamePage::ChoiceEntry> SampleRadios(const CRenamePage::ChoiceSet& set) {
  return set.table.subspan(1, set.table.size() - 2);
}


std::string TrimmedPattern(const std::string& pattern) {
  constexpr std::string_view kEdges = " \r\n\t";
  const std::size_t first = pattern.find_first_not_of(kEdges);
  if (first == std::string::npos) return {};
  return pattern.substr(first, pattern.find_last_not_of(kEdges) - first + 1);
}

}  // namespace

CRenamePage::CRenamePage(QWidget* parent) : WizardPage(kControls, {281, 226}, kAnchors, parent) {
  // The pattern boxes are one line high: no room for scroll bars or a wide margin.
  for (int id : {kIdPagePattern, kIdDocumentPattern}) {
    auto* box = ControlAs<VarnsEditCtrl>(id);
    box->EnableChangeNotifications();
    box->SetSingleLine();
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
  }
  for (const ChoiceSet& set : kChoiceSets) {
    InitChoices(set.table);
    for (const ChoiceEntry& entry : set.table) {
      QAbstractButton* radio = choices_.at(entry.choice_id).radio;
      if (radio == nullptr) continue;
      // The box's own choice checks no radio button, which an exclusive group cannot show:
      // the page keeps each set to one checked button itself.
      if (QButtonGroup* group = radio->group()) group->setExclusive(false);
      connect(radio, &QAbstractButton::clicked, this,
              [this, &set, id = entry.choice_id] { OnRadioClicked(set, id); });
    }
    connect(ControlAs<QPlainTextEdit>(set.box_id), &QPlainTextEdit::textChanged, this,
            [this, &set] { OnPatternChanged(set); });
  }
  ControlAs<QAbstractButton>(kIdKeepPageNames)->click();
  ChooseKeepDocumentNames();
}

void CRenamePage::InitChoices(std::span<const ChoiceEntry> table) {
  for (const ChoiceEntry& entry : table) {
    RenameChoice& choice = choices_[entry.choice_id];
    choice.choice_id = entry.choice_id;
    choice.index = entry.index;
    choice.pattern.clear();
    choice.radio = ControlAs<QAbstractButton>(entry.choice_id);
  }
}

void CRenamePage::Apply() {
  if (bates_page_ == nullptr) return;
  NamePatternContext context;
  NamePattern bates;
  bates.Parse(Utf8FromText(bates_page_->GetNumberText()), context);
  ApplyChoices(SampleRadios(kPageSet), PageNameChoices(bates, context), kIdKeepPageNames, context);
  ShowCurrentPattern(kPageSet);
  ApplyChoices(SampleRadios(kDocumentSet), DocumentNameChoices(bates, context),
               kIdKeepDocumentNames, context);
  ShowCurrentPattern(kDocumentSet);
}

void CRenamePage::ApplyChoices(std::span<const ChoiceEntry> radios,
                               std::vector<PatternChoice> offered, int fallback_id,
                               const NamePatternContext& context) {
  std::ranges::sort(offered, {}, &PatternChoice::id);
  for (const ChoiceEntry& entry : radios) {
    RenameChoice& choice = choices_.at(entry.choice_id);
    const auto found = std::ranges::find(offered, entry.index, &PatternChoice::id);
    if (found == offered.end()) {
      if (choice.radio->hasFocus()) focusNextChild();
      if (choice.radio->isChecked()) ControlAs<QAbstractButton>(fallback_id)->click();
      choice.radio->hide();
      continue;
    }
    choice.pattern = found->pattern;
    choice.radio->setText(TextFromUtf8(ChoiceCaption(found->pattern, context)));
    choice.radio->show();
  }
}

void CRenamePage::OnRadioClicked(const ChoiceSet& set, int id) {
  RenameChoice& chosen = choices_.at(id);
  chosen.radio->setChecked(true);
  for (const ChoiceEntry& entry : set.table)
    if (QAbstractButton* radio = choices_.at(entry.choice_id).radio; radio != chosen.radio && radio)
      radio->setChecked(false);
  CurrentOf(set) = id;
  ShowCurrentPattern(set);
}

// Typing makes the box's text the pattern; no radio button stays checked.
void CRenamePage::OnPatternChanged(const ChoiceSet& set) {
  if (suppress_changes_) return;
  if (QAbstractButton* radio = Current(set).radio) radio->setChecked(false);
  CurrentOf(set) = set.custom_id;
  choices_.at(set.custom_id).pattern = BoxPattern(set.box_id);
}

void CRenamePage::ShowCurrentPattern(const ChoiceSet& set) {
  const QScopedValueRollback writing(suppress_changes_, true);
  ControlAs<QPlainTextEdit>(set.box_id)->setPlainText(TextFromUtf8(Current(set).pattern));
}

std::string CRenamePage::BoxPattern(int box_id) const {
  QString text = ControlAs<QPlainTextEdit>(box_id)->toPlainText();
  text.replace(u'\n', QStringLiteral("\r\n"));
  return Utf8FromText(text);
}

int& CRenamePage::CurrentOf(const ChoiceSet& set) {
  return set.box_id == kIdPagePattern ? page_choice_ : document_choice_;
}

const CRenamePage::RenameChoice& CRenamePage::Current(const ChoiceSet& set) const {
  return choices_.at(set.box_id == kIdPagePattern ? page_choice_ : document_choice_);
}

std::string CRenamePage::GetPagePattern() const {
  return TrimmedPattern(Current(kPageSet).pattern);
}

std::string CRenamePage::GetDocumentPattern() const {
  return TrimmedPattern(Current(kDocumentSet).pattern);
}

bool CRenamePage::Validate() {
  QString text = ControlAs<QPlainTextEdit>(kIdDocumentPattern)->toPlainText();
  text.replace(u'\n', QStringLiteral("\r\n"));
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
    DialogJsonBinder binder(*this, member);
    binder.LoadRichText(kIdDocumentPattern, kRenameDocCustomKey);
    binder.LoadRichText(kIdPagePattern, kRenamePageCustomKey);
  }
  // The stored texts are the hand-made patterns, kept whichever choice is current.
  for (const ChoiceSet& set : kChoiceSets)
    choices_.at(set.custom_id).pattern = BoxPattern(set.box_id);
  // Looked up on a copy, as the binder does: a missing key reads as null and is refused.
  nlohmann::json keys = member;
  SelectByIndex(kDocumentSet, JsonToInt32(keys[kRenameDocKey]));
  SelectByIndex(kPageSet, JsonToInt32(keys[kRenamePageKey]));
  // A box's own pattern counts only while the box can be seen and changed.
  if (!advanced_) FallBackFromCustomChoices();
}

// An index that no choice has selects nothing.
void CRenamePage::SelectByIndex(const ChoiceSet& set, std::int32_t index) {
  for (const ChoiceEntry& entry : set.table) {
    if (entry.index != index) continue;
    if (entry.choice_id == set.custom_id) {
      const QScopedValueRollback heard(suppress_changes_, false);
      OnPatternChanged(set);
    } else {
      ControlAs<QAbstractButton>(entry.choice_id)->click();
    }
    return;
  }
}

nlohmann::json CRenamePage::SaveJson() {
  DialogJsonBinder binder(*this);
  // The custom keys keep the user's own patterns also while a radio button's choice stands in
  // the box, or while the hidden boxes of simple mode gave way to their fallback choices.
  for (const auto& [set, key] : {std::pair{kDocumentSet, kRenameDocCustomKey},
                                 std::pair{kPageSet, kRenamePageCustomKey}}) {
    if (CurrentOf(set) == set.custom_id)
      binder.SaveRichText(set.box_id, key);
    else
      binder.SaveString(choices_.at(set.custom_id).pattern, key);
  }
  nlohmann::json member = binder.value();
  member[kRenameDocKey] = Current(kDocumentSet).index;
  member[kRenamePageKey] = Current(kPageSet).index;
  return member;
}

void CRenamePage::SetAdvanced(bool on) {
  advanced_ = on;
  for (const ChoiceSet& set : kChoiceSets) {
    QWidget* box = Control(set.box_id);
    if (!on && box->hasFocus()) focusNextChild();
    box->setVisible(on);
  }
  if (!on) FallBackFromCustomChoices();
}

void CRenamePage::FallBackFromCustomChoices() {
  for (const ChoiceSet& set : kChoiceSets)
    if (CurrentOf(set) == set.custom_id) ControlAs<QAbstractButton>(set.fallback_id)->click();
}

void CRenamePage::ChooseKeepDocumentNames() {
  ControlAs<QAbstractButton>(kIdKeepDocumentNames)->click();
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
