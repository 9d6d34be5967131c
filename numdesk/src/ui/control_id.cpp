/*
 * Tags widgets with a numeric id stored twice: as a dynamic property and as an object name
 * "control<id>". Lookups filter by name first and then confirm by the property.
 */
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

constexpr const char* kIdProperty = "controlId";

QString ObjectNameOf(int id) { return QStringLiteral("control%1").arg(id); }

}  // namespace

void SetControlId(QWidget* control, int id) {
  control->setProperty(kIdProperty, id);
  control->setObjectName(ObjectNameOf(id));
}

// A widget without the property gives 0, since an invalid QVariant converts to 0.
int ControlId(const QWidget* control) { return control->property(kIdProperty).toInt(); }

QWidget* FindControl(const QWidget* parent, int id) {
  // findChildren searches all descendants by name; the id check rejects a widget that has that
  // name but carries no matching property.
  for (QWidget* candidate : parent->findChildren<QWidget*>(ObjectNameOf(id)))
    if (ControlId(candidate) == id) return candidate;
  return nullptr;
}

}  // namespace numdesk
