#pragma once
// The Bates Numbers page: the starting number, the stamp's font, size, place on the page and
// distance from the edge, and whether the number avoids the page's content.
#include <QString>

#include <cstdint>

#include "pages/wizard_page.hpp"
#include "stamp/unwritable_characters.hpp"
#include "settings/state_document.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace numdesk {

class CListPage;
class CRunPage;
class VarnsEditCtrl;

class CBatesPage : public WizardPage, public PageState {
  Q_OBJECT

 public:
  // The starting-number box, the distance and the font size.
  static constexpr int kIdNumberText = 1010;
  static constexpr int kIdDistance = 1011;
  static constexpr int kIdFontSize = 1014;
  static constexpr int kIdQuickLabels = 1077;

  explicit CBatesPage(QWidget* parent = nullptr);

  // The text of the starting-number box as it stands.
  QString GetNumberText() const;
  void SetNumberText(const QString& text);
  // Colours the starting number's codes (advanced mode) or shows it plain.
  void SetNumberColoring(bool on);

  // The sibling pages: the Run page makes the Quick Labels sheet, the list page is counted
  // for "Stamp and Print".
  void SetPages(CRunPage* run_page, CListPage* list_page) {
    run_page_ = run_page;
    list_page_ = list_page;
  }

  // Reads the controls into the values below, in the order the page checks them. A refused
  // value is explained in a message box, its control gets the focus, and false is returned.
  bool Validate();
  // Validate, and then the starting number's characters as a label sheet writes them: every
  // path that writes a label sheet checks this before it starts.
  bool ValidateForLabels();
  // The font list's selection and the location's bits (1 left, 2 right, 4 top, 8 bottom), as
  // the controls stand.
  int GetFontIndex() const;
  std::int32_t GetLocationBits() const;
  // The values of the last successful validation.
  double distance() const { return distance_; }
  double font_size() const { return font_size_; }
  const QString& number_text() const { return number_text_; }
  bool dodge() const { return dodge_; }
  bool alternate() const { return alternate_; }
  // Whether the Quick Labels dialog is open, for the help command.
  bool quick_labels_open() const { return quick_labels_open_; }

  // The page's member of the state document: its stored controls. A font or location index
  // outside its list selects the list's first entry.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

 protected:
  void OnButton(int id) override;

 private:
  // The controls the page reads and sets, taken once after building.
  struct Ui {
    VarnsEditCtrl* number;
    QLineEdit* distance;
    QLineEdit* font_size;
    QComboBox* fonts;
    QComboBox* locations;
    QCheckBox* dodge;
    QCheckBox* alternate;
  };

  void UpdateAlternateEnabling();
  // Explains which characters of `text` the font cannot write for `writer` ("stamp" or
  // "label") and focuses the starting number; true when there are none.
  bool RefuseUnwritable(const QString& text, const HasGlyphCode& can_write, const QString& writer);
  void OnQuickLabels();
  void OnStampAndPrint();

  const Ui ui_;
  double distance_ = 0.2;
  double font_size_ = 10;
  QString number_text_ = QStringLiteral("Halvik vs. Halvik\r\n000001");
  bool dodge_ = false;
  bool alternate_ = false;
  bool quick_labels_open_ = false;
  CRunPage* run_page_ = nullptr;
  CListPage* list_page_ = nullptr;
};

}  // namespace numdesk
