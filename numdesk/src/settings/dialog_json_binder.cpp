#include "settings/dialog_json_binder.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <fmt/format.h>
#include <stdexcept>

#include "platform/saturate.hpp"
#include "resources/utf8_text.hpp"
#include "ui/control_id.hpp"
#include "ui/edit_box.hpp"

namespace numdesk {
namespace {

template <typename Control>
Control& Find(const QWidget& dialog, int id, const char* kind) {
  Control* control = FindControlAs<Control>(&dialog, id);
  if (control == nullptr)
    throw std::logic_error(fmt::format("the page has no {} with id {}", kind, id));
  return *control;
}

// As a dialog checks one button: the others of its group keep their state, so a loaded state
// may check none of them, or several.
void SetCheckedAlone(QAbstractButton& button, bool checked) {
  QButtonGroup* group = button.group();
  const bool group_exclusive = group != nullptr && group->exclusive();
  const bool auto_exclusive = button.autoExclusive();
  if (group_exclusive) group->setExclusive(false);
  button.setAutoExclusive(false);
  button.setChecked(checked);
  button.setAutoExclusive(auto_exclusive);
  if (group_exclusive) group->setExclusive(true);
}

// The raw text keeps what the user wrote (plain text would turn no-break spaces into blanks);
// its block separators are the box's line breaks.
std::string BoxText(const QPlainTextEdit& box) {
  QString text = box.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return Utf8FromText(text);
}

void SetEditText(QWidget& edit, const QString& text) {
  if (auto* box = qobject_cast<QPlainTextEdit*>(&edit))
    box->setPlainText(text);
  else
    static_cast<QLineEdit&>(edit).setText(text);
}

std::string EditText(const QWidget& edit) {
  if (const auto* box = qobject_cast<const QPlainTextEdit*>(&edit)) return BoxText(*box);
  return Utf8FromText(static_cast<const QLineEdit&>(edit).text());
}

QWidget& FindEdit(const QWidget& dialog, int id) {
  QWidget* control = FindControl(&dialog, id);
  if (!IsEditBox(control))
    throw std::logic_error(fmt::format("the page has no edit box with id {}", id));
  return *control;
}

}  // namespace

DialogJsonBinder::DialogJsonBinder(QWidget& dialog)
    : dialog_(dialog), value_(nlohmann::json::object()) {}

DialogJsonBinder::DialogJsonBinder(QWidget& dialog, nlohmann::json member)
    : dialog_(dialog), value_(std::move(member)) {}

void DialogJsonBinder::LoadCheck(int id, const char* key) {
  const bool checked = At(key).get<bool>();
  SetCheckedAlone(Find<QAbstractButton>(dialog_, id, "button"), checked);
}

void DialogJsonBinder::SaveCheck(int id, const char* key) {
  At(key) = Find<QAbstractButton>(dialog_, id, "button").isChecked();
}

void DialogJsonBinder::LoadCombo(int id, const char* key) {
  const std::int32_t index = JsonToInt32(At(key));
  QComboBox& combo = Find<QComboBox>(dialog_, id, "combo box");
  combo.setCurrentIndex(index >= 0 && index < combo.count() ? index : -1);
}

void DialogJsonBinder::SaveCombo(int id, const char* key) {
  At(key) = Find<QComboBox>(dialog_, id, "combo box").currentIndex();
}

void DialogJsonBinder::LoadText(int id, const char* key) {
  const std::string text = At(key).get<std::string>();
  SetEditText(FindEdit(dialog_, id), TextFromUtf8(text));
}

void DialogJsonBinder::SaveText(int id, const char* key) {
  At(key) = EditText(FindEdit(dialog_, id));
}

void DialogJsonBinder::LoadRichText(int id, const char* key) {
  const std::string text = At(key).get<std::string>();
  Find<QPlainTextEdit>(dialog_, id, "pattern box").setPlainText(TextFromUtf8(text));
}

void DialogJsonBinder::SaveRichText(int id, const char* key) {
  At(key) = BoxText(Find<QPlainTextEdit>(dialog_, id, "pattern box"));
}

void DialogJsonBinder::LoadString(std::string& member, const char* key) {
  member = At(key).get<std::string>();
}

void DialogJsonBinder::SaveString(const std::string& member, const char* key) { At(key) = member; }

std::int32_t JsonToInt32(const nlohmann::json& value) {
  if (value.is_number_float()) return platform::saturating_cast<std::int32_t>(value.get<double>());
  return value.get<std::int32_t>();
}

}  // namespace numdesk
