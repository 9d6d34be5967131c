#pragma once
// A page's control table made widgets: the controls of every kind, the pattern box and the
// repeat buttons among them.
#include <QWidget>

#include <span>

#include "ui/control_map.hpp"
#include "ui/control_table.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {

// Creates the controls of `table` as children of `page`, in table order, and returns them by
// id. A label whose text has a mnemonic hands the focus to the next control that takes it.
ControlMap BuildControls(QWidget* page, std::span<const ControlSpec> table,
                         const DialogUnits& units);

}  // namespace numdesk
