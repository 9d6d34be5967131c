/*
 * Moves control values between a page's widgets and a JSON object held by the binder, each call
 * touching one key. Saving binders start from an empty object and fill it; loading binders read
 * from their own copy of the member. Edit boxes go through FindEdit, which checks the control's
 * kind before use, while other controls come from the control map's typed lookup.
 */
#include "settings/dialog_json_binder.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <fmt/format.h>
#include <stdexcept>

#include "platform/saturate.hpp"
#include "resources/utf8_text.hpp"
#include "ui/edit_box.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

// As a dialog checks one button: the others of its group keep their state, so a loaded state
// may check none of them, or several.
void SetCheckedAlone(QAbstractButton& button, bool checked) {
  QButtonGroup* group = button.group();
  const bool group_exclusive = group != nullptr && group->exclusive();
  const bool auto_exclusive = button.autoExclusive();
  // An exclusive group or auto-exclusive button ignores unchecking its checked button and unchecks
  // its siblings on a check, so both are turned off around setChecked and then put back as they
  // were.
  if (group_exclusive) group->setExclusive(false);
  button.setAutoExclusive(false);
  button.setChecked(checked);
  button.setAutoExclusive(auto_exclusive);
  if (group_exclusive) group->setExclusive(true);
}

QWidget& FindEdit(const ControlMap& controls, int id) {
  QWidget& control = controls.At(id);
  if (!IsEditBox(&control))
    throw std::logic_error(fmt::format("the page has no edit box with id {}", id));
  return control;
}

}  // namespace

DialogJsonBinder::DialogJsonBinder(const ControlMap& controls)
    : controls_(controls), value_(nlohmann::json::object()) {}

DialogJsonBinder::DialogJsonBinder(const ControlMap& controls, nlohmann::json member)
    : controls_(controls), value_(std::move(member)) {}

void DialogJsonBinder::LoadCheck(int id, const char* key) {
  // value_[key] on a missing key inserts null into the copy, and get<bool> on null raises the
  // library's type error.
  const bool checked = At(key).get<bool>();
  SetCheckedAlone(controls_.As<QAbstractButton>(id), checked);
}

void DialogJsonBinder::SaveCheck(int id, const char* key) {
  At(key) = controls_.As<QAbstractButton>(id).isChecked();
}

void DialogJsonBinder::LoadCombo(int id, const char* key) {
  const std::int32_t index = JsonToInt32(At(key));
  QComboBox& combo = controls_.As<QComboBox>(id);
  // Example: index 5 in a combo of three items, or -7, selects none (-1).
  combo.setCurrentIndex(index >= 0 && index < combo.count() ? index : -1);
}

void DialogJsonBinder::SaveCombo(int id, const char* key) {
  At(key) = controls_.As<QComboBox>(id).currentIndex();
}

void DialogJsonBinder::LoadText(int id, const char* key) {
  const std::string text = At(key).get<std::string>();
  SetEditText(FindEdit(controls_, id), TextFromUtf8(text));
}

void DialogJsonBinder::SaveText(int id, const char* key) {
  At(key) = Utf8FromText(EditText(FindEdit(controls_, id)));
}

void DialogJsonBinder::LoadRichText(int id, const char* key) {
  const std::string text = At(key).get<std::string>();
  SetEditText(controls_.As<QPlainTextEdit>(id), TextFromUtf8(text));
}

void DialogJsonBinder::SaveRichText(int id, const char* key) {
  At(key) = Utf8FromText(EditText(controls_.As<QPlainTextEdit>(id)));
}

void DialogJsonBinder::LoadString(std::string& member, const char* key) {
  member = At(key).get<std::string>();
}

void DialogJsonBinder::SaveString(const std::string& member, const char* key) { At(key) = member; }

std::int32_t JsonToInt32(const nlohmann::json& value) {
  // A stored 3e10 gives 2147483647 here; integer values take the library's own conversion
  // unchanged.
  if (value.is_number_float()) return platform::saturating_cast<std::int32_t>(value.get<double>());
  return value.get<std::int32_t>();
}

}  // namespace numdesk
