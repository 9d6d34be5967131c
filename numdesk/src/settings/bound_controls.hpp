#pragma once
// A page's stored controls, exchanged with its member in the order of their table.
#include <span>

#include "settings/dialog_json_binder.hpp"
#include "settings/state_keys.hpp"

namespace numdesk {

void LoadBoundControls(DialogJsonBinder& binder, std::span<const BoundControl> controls);
void SaveBoundControls(DialogJsonBinder& binder, std::span<const BoundControl> controls);

}  // namespace numdesk
