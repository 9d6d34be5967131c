/*
 * Loads or saves a page's table of bound controls through one DialogJsonBinder, sending each entry
 * by its kind to the binder's matching call, in table order. An exception from the binder leaves
 * the loop, so the entries before it keep what they exchanged.
 */
#include "settings/bound_controls.hpp"

namespace numdesk {

// A kind outside the four cases is passed over without touching the binder.
void LoadBoundControls(DialogJsonBinder& binder, std::span<const BoundControl> controls) {
  for (const BoundControl& control : controls) {
    switch (control.kind) {
      case BoundKind::Text: binder.LoadText(control.id, control.key); break;
      case BoundKind::RichText: binder.LoadRichText(control.id, control.key); break;
      case BoundKind::Check: binder.LoadCheck(control.id, control.key); break;
      case BoundKind::Combo: binder.LoadCombo(control.id, control.key); break;
    }
  }
}

void SaveBoundControls(DialogJsonBinder& binder, std::span<const BoundControl> controls) {
  for (const BoundControl& control : controls) {
    switch (control.kind) {
      case BoundKind::Text: binder.SaveText(control.id, control.key); break;
      case BoundKind::RichText: binder.SaveRichText(control.id, control.key); break;
      case BoundKind::Check: binder.SaveCheck(control.id, control.key); break;
      case BoundKind::Combo: binder.SaveCombo(control.id, control.key); break;
    }
  }
}

}  // namespace numdesk
