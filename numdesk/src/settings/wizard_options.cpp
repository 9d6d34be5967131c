/*
 * Reads the two option switches from the settings key and runs the Options command with them. The
 * dialog is asked with the stored values, and only an OK result is applied to the view and then
 * written back under the same two names.
 */
#include "settings/wizard_options.hpp"

#include <QString>

#include "settings/registry.hpp"

namespace numdesk {
namespace {

// Names of the two values under the settings key; reading and writing must use the same names, or
// a stored choice would not come back.
const QString kAdvancedRenaming = QStringLiteral("advanced_renaming");
const QString kLabelLayout = QStringLiteral("label_layout");

}  // namespace

OptionsValues ReadOptions(CVORegistry& registry) {
  return {registry.GetDWORD(kAdvancedRenaming, 0), registry.GetDWORD(kLabelLayout, 0)};
}

void RunOptionsCommand(CVORegistry& registry, const OptionsDialog& ask,
                       const std::function<void(const OptionsValues&)>& apply) {
  const std::optional<OptionsValues> chosen = ask(ReadOptions(registry));
  if (!chosen) return;
  // Applying comes before storing, so the pages already show the choice when it is written.
  apply(*chosen);
  registry.SetDWORD(kAdvancedRenaming, chosen->advanced_renaming);
  registry.SetDWORD(kLabelLayout, chosen->label_layout);
}

}  // namespace numdesk
