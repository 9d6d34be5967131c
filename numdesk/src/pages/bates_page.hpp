#pragma once
// The Bates Numbers page: the starting number, the stamp's font, size, place on the page and
// distance from the edge, and whether the number avoids the page's content.
#include <QString>

#include "pages/wizard_page.hpp"

namespace numdesk {

class CBatesPage : public WizardPage {
  Q_OBJECT

 public:
  explicit CBatesPage(QWidget* parent = nullptr);

  // The text of the starting-number box as it stands.
  QString GetNumberText() const;
  void SetNumberText(const QString& text);
  // Colours the starting number's codes (advanced mode) or shows it plain.
  void SetNumberColoring(bool on);

 private:
  void UpdateAlternateEnabling();
};

}  // namespace numdesk
