/*
 * Turns a page's control table into widgets. Each spec becomes a child of its kind, tagged with
 * its id and placed in pixels converted from dialog units. Its style flags decide whether it is
 * shown and enabled. Radio buttons join one QButtonGroup per enclosing group box, and those
 * outside any box share a single group. A label or group box with a mnemonic waits for the next
 * control in table order that takes the focus, and makes that control its buddy.
 */
#include "controls/control_builder.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <map>

#include "controls/busy_progress_bar.hpp"
#include "controls/group_frame.hpp"
#include "controls/list_control_with_tip.hpp"
#include "controls/repeat_button.hpp"
#include "controls/varns_edit_ctrl.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

QString TextOf(const ControlSpec& spec) {
  // The spec's text is UTF-16 with an explicit length, so it needs no terminator.
  return QString::fromUtf16(spec.text.data(), static_cast<qsizetype>(spec.text.size()));
}

QWidget* NewControl(const ControlSpec& spec, QWidget* page) {
  switch (spec.kind) {
    case ControlKind::kGroupBox: return new GroupFrame(TextOf(spec), page);
    case ControlKind::kLabel: return new QLabel(TextOf(spec), page);
    case ControlKind::kPushButton:
    case ControlKind::kIconButton: return new QPushButton(TextOf(spec), page);
    case ControlKind::kRepeatIconButton: return new CRepeatButton(TextOf(spec), page);
    case ControlKind::kCheckBox: return new QCheckBox(TextOf(spec), page);
    case ControlKind::kRadioButton: return new QRadioButton(TextOf(spec), page);
    case ControlKind::kEdit: return new QLineEdit(page);
    case ControlKind::kMultiLineEdit: return new QPlainTextEdit(page);
    case ControlKind::kReadOnlyMultiLineEdit: {
      auto* edit = new QPlainTextEdit(page);
      edit->setReadOnly(true);
      return edit;
    }
    case ControlKind::kPatternBox: return new VarnsEditCtrl(page);
    case ControlKind::kDropDownList: return new QComboBox(page);
    case ControlKind::kListView: {
      auto* list = new CListControlWithTip(page);
      list->setRootIsDecorated(false);
      list->setItemsExpandable(false);
      list->setUniformRowHeights(true);
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      list->setAllColumnsShowFocus(true);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      list->header()->setStretchLastSection(false);
      return list;
    }
    case ControlKind::kProgressBar: {
      return new BusyProgressBar(page);
    }
  }
  // A kind the switch does not handle still yields a plain widget, so its id gets an entry in the
  // map.
  return new QWidget(page);
}

// Whether the text underlines a letter: an "&" that is not one of a pair "&&".
bool HasMnemonic(std::u16string_view text) {
  // Each pair "&&" is stepped over whole. For "a&&b" the search restarts at 3 and finds nothing,
  // so the result is false. For "&&&x" the pair at 0 is skipped, and the "&" at 2 is followed by
  // "x", so the result is true. A trailing "&" never counts.
  for (std::size_t at = text.find(u'&'); at != text.npos && at + 1 < text.size();
       at = text.find(u'&', at + 2))
    if (text[at + 1] != u'&') return true;
  return false;
}

// The group box whose frame holds `place`; radio buttons in one frame form one choice.
const ControlSpec* EnclosingGroup(std::span<const ControlSpec> table, const QRect& place) {
  // Places are compared in dialog units, and the first box in table order that holds the whole
  // rectangle wins.
  for (const ControlSpec& spec : table)
    if (spec.kind == ControlKind::kGroupBox && spec.place.contains(place)) return &spec;
  return nullptr;
}

}  // namespace

ControlMap BuildControls(QWidget* page, std::span<const ControlSpec> table,
                         const DialogUnits& units) {
  ControlMap built;
  // A null key collects the radio buttons that no group box holds.
  std::map<const ControlSpec*, QButtonGroup*> choices;
  // The label or group box whose mnemonic waits for the next control that takes the focus.
  std::function<void(QWidget*)> waiting_for_buddy;
  for (const ControlSpec& spec : table) {
    QWidget* control = NewControl(spec, page);
    SetControlId(control, spec.id);
    built.Add(spec.id, control);
    QRect place = units.ToPixels(spec.place);
    // Fonts here run wider than the ones the places were measured in: a label grows to its
    // text rather than cut it.
    if (spec.kind == ControlKind::kLabel)
      place.setWidth(std::max(place.width(), control->sizeHint().width()));
    control->setGeometry(place);
    control->setVisible(!(spec.style & kHidden));
    control->setEnabled(!(spec.style & kDisabled));

    if (spec.kind == ControlKind::kRadioButton) {
      // A reference to the map's slot, so a newly made group is stored for the next radio button
      // of the same box.
      QButtonGroup*& choice = choices[EnclosingGroup(table, spec.place)];
      if (choice == nullptr) choice = new QButtonGroup(page);
      choice->addButton(static_cast<QRadioButton*>(control));
    }
    // Labels and group boxes take no focus and are passed over, so the pending mnemonic reaches
    // the next real input. The check runs before the current control sets its own wait, so a label
    // is never its own buddy.
    if (waiting_for_buddy && control->focusPolicy() != Qt::NoFocus) {
      waiting_for_buddy(control);
      waiting_for_buddy = nullptr;
    }
    if (HasMnemonic(spec.text)) {
      // A later label with a mnemonic replaces one still waiting.
      if (auto* label = qobject_cast<QLabel*>(control))
        waiting_for_buddy = [label](QWidget* buddy) { label->setBuddy(buddy); };
      if (auto* frame = qobject_cast<GroupFrame*>(control))
        waiting_for_buddy = [frame](QWidget* buddy) { frame->SetBuddy(buddy); };
    }
  }
  return built;
}

}  // namespace numdesk
