#pragma once
// Every control of a page carries its numeric id, as dialog controls do: commands, settings
// keys and messages name controls by id, and FindControl finds them again.
#include <QWidget>

namespace numdesk {

void SetControlId(QWidget* control, int id);
// The control's id; 0 when it has none.
int ControlId(const QWidget* control);
// The first descendant of `parent` with that id; null when there is none.
QWidget* FindControl(const QWidget* parent, int id);

template <typename T>
T* FindControlAs(const QWidget* parent, int id) {
  return qobject_cast<T*>(FindControl(parent, id));
}

}  // namespace numdesk
