#pragma once
// The Bates Numbers page: the starting number, the stamp's font, size, place on the page and
// distance from the edge, and whether the number avoids the page's content.
#include <QString>

#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

namespace numdesk {

class CBatesPage : public WizardPage, public PageState {
  Q_OBJECT

 public:
  explicit CBatesPage(QWidget* parent = nullptr);

  // The text of the starting-number box as it stands.
  QString GetNumberText() const;
  void SetNumberText(const QString& text);
  // Colours the starting number's codes (advanced mode) or shows it plain.
  void SetNumberColoring(bool on);

  // The page's member of the state document: its stored controls.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

 private:
  void UpdateAlternateEnabling();
};

}  // namespace numdesk
