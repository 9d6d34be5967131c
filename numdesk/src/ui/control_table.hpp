#pragma once
// A page's controls as data: one row per control with its id, kind, text and place in dialog
// units, in tab order. controls/control_builder.hpp turns a table into widgets.
#include <QRect>
#include <QWidget>

#include <span>
#include <string_view>

#include "ui/control_map.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {

enum class ControlKind {
  kGroupBox,
  kLabel,
  kPushButton,
  kIconButton,        // a push button that shows an icon in place of text
  kRepeatIconButton,  // an icon button that repeats its command while held down
  kCheckBox,
  kRadioButton,    // radio buttons inside one group box exclude each other
  kEdit,           // one line
  kMultiLineEdit,  // several lines, Enter starts a new line
  kReadOnlyMultiLineEdit,
  kPatternBox,  // a name pattern, its codes coloured
  kDropDownList,
  kListView,  // rows with columns, and a hint while there are none
  kProgressBar,
};

enum ControlStyle : unsigned {
  kVisible = 0,
  kHidden = 1,
  kDisabled = 2,
};

struct ControlSpec {
  int id;
  ControlKind kind;
  std::u16string_view text;
  QRect place;  // dialog units
  unsigned style = kVisible;
};

}  // namespace numdesk
