/*
 * Builds the test pages' widgets by hand and gives each page its JSON load and save. AddControl
 * makes a control owned by the page, files it in the page's ControlMap under its id and adds it to
 * the page's layout. The bound pages go through DialogJsonBinder with their control list and, if
 * set, one string key. The rename page stores its two rich-text boxes through the binder and its
 * two choice indexes itself. Every load and save first appends its page's name to the shared call
 * log.
 */
#include "state_pages_fixture.hpp"

#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/varns_edit_ctrl.hpp"
#include "settings/bound_controls.hpp"
#include "settings/list_path_text.hpp"

namespace numdesk::test_pages {
namespace {

// The page's layout is used unchecked, so each page must create its layout before its first
// control; extra arguments come before the parent, as in QLineEdit(text, parent).
template <typename Control, typename... Arguments>
Control* AddControl(ControlledPage& page, int id, Arguments&&... arguments) {
  auto* control = new Control(std::forward<Arguments>(arguments)..., &page);
  SetControlId(control, id);
  page.controls.Add(id, control);
  page.layout()->addWidget(control);
  return control;
}

QComboBox* AddList(ControlledPage& page, int id, int items) {
  auto* combo = AddControl<QComboBox>(page, id);
  for (int item = 0; item < items; ++item) combo->addItem(QStringLiteral("Item %1").arg(item));
  // Starts every list at its first item, which a fresh state records as index 0.
  combo->setCurrentIndex(0);
  return combo;
}

}  // namespace

BoundPageFixture::BoundPageFixture(CallLog& log, const char* name,
                                   std::span<const BoundControl> bound, const char* string_key)
    : log_(log), name_(name), bound_(bound), string_key_(string_key) {
  // The layout attaches itself to this page through its parent argument, which AddControl relies
  // on.
  new QVBoxLayout(this);
}

void BoundPageFixture::LoadJson(const nlohmann::json& member) {
  log_.push_back(name_ + ".LoadJson");
  DialogJsonBinder binder(controls, member);
  LoadBoundControls(binder, bound_);
  if (string_key_ != nullptr) binder.LoadString(string_member, string_key_);
}

nlohmann::json BoundPageFixture::SaveJson() {
  log_.push_back(name_ + ".SaveJson");
  DialogJsonBinder binder(controls);
  SaveBoundControls(binder, bound_);
  if (string_key_ != nullptr) binder.SaveString(string_member, string_key_);
  return binder.value();
}

RenamePageFixture::RenamePageFixture(CallLog& log) : log_(log) {
  new QVBoxLayout(this);
  AddControl<VarnsEditCtrl>(*this, 1080)->EnableChangeNotifications();
  AddControl<VarnsEditCtrl>(*this, 1081)->EnableChangeNotifications();
}

void RenamePageFixture::LoadJson(const nlohmann::json& member) {
  log_.push_back("Rename.LoadJson");
  DialogJsonBinder binder(controls, member);
  binder.LoadRichText(1081, kRenameDocCustomKey);
  binder.LoadRichText(1080, kRenamePageCustomKey);
  // A non-const copy, since nlohmann's operator[] on a const object needs the key present; on the
  // copy a missing key is added as null.
  nlohmann::json choices = member;
  document_choice = JsonToInt32(choices[kRenameDocKey]);
  page_choice = JsonToInt32(choices[kRenamePageKey]);
}

nlohmann::json RenamePageFixture::SaveJson() {
  log_.push_back("Rename.SaveJson");
  DialogJsonBinder binder(controls);
  binder.SaveRichText(1081, kRenameDocCustomKey);
  binder.SaveRichText(1080, kRenamePageCustomKey);
  nlohmann::json member = binder.value();
  // The indexes go into the same object as the binder's text members.
  member[kRenameDocKey] = document_choice;
  member[kRenamePageKey] = page_choice;
  return member;
}

StatePagesFixture::StatePagesFixture() {
  auto* number = AddControl<VarnsEditCtrl>(bates, 1010);
  number->EnableChangeNotifications();
  // The CRLF line break is kept in the default state's NumberText.
  number->setPlainText(QStringLiteral("Halvik vs. Halvik\r\n000001"));
  AddList(bates, 1012, 12);
  AddControl<QLineEdit>(bates, 1014, QStringLiteral("10"));
  AddList(bates, 1021, 6);
  AddControl<QCheckBox>(bates, 1027, QStringLiteral("&Alternate Left && Right"));
  AddControl<QLineEdit>(bates, 1011, QStringLiteral("0.2"));
  AddControl<QCheckBox>(bates, 1015, QStringLiteral("A&void overlapping the page contents."));

  // The only radio button checked, so a fresh state reads AddBates true and the other run choices
  // false.
  AddControl<QRadioButton>(run, 1018, QStringLiteral("Stamp &All Pages"))->setChecked(true);
  AddControl<QRadioButton>(run, 1088, QStringLiteral("Sta&mp First Pages"));
  AddControl<QRadioButton>(run, 1019, QStringLiteral("&Undo Stamps"));
  AddControl<QRadioButton>(run, 1020, QStringLiteral("Create &Label Sheet:"));
  AddList(run, 1064, 15);
  AddControl<QPlainTextEdit>(run, 1017)->setReadOnly(true);
}

void RecordingDocumentList::LoadJson(const nlohmann::json& list) {
  log_.push_back("List.LoadJson");
  loaded.push_back(list);
}

void RecordingDocumentList::SaveJson(nlohmann::json& list) {
  log_.push_back("List.SaveJson");
  // Replaces whatever the list value held with the current rows.
  list = ListRowsToJson(rows);
}

}  // namespace numdesk::test_pages
