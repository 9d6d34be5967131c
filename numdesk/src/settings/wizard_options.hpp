#pragma once
// The Options command: its dialog opens with the two switches as the settings key holds them;
// OK applies the chosen ones to the pages and stores them, Cancel changes nothing.
#include <cstdint>
#include <functional>
#include <optional>

namespace numdesk {

class CVORegistry;

// The two switches of the options dialog.
struct OptionsValues {
  std::int32_t advanced_renaming = 0;
  std::int32_t label_layout = 0;
};

// Both as the settings key holds them; 0 when missing.
OptionsValues ReadOptions(CVORegistry& registry);

// The dialog: the values on OK, nothing on Cancel.
using OptionsDialog = std::function<std::optional<OptionsValues>(const OptionsValues&)>;

// Asks with the stored values; on OK `apply` gets the chosen ones, which are then stored.
void RunOptionsCommand(CVORegistry& registry, const OptionsDialog& ask,
                       const std::function<void(const OptionsValues&)>& apply);

}  // namespace numdesk
