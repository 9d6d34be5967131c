#pragma once
// The Rename page: how stamped pages are labelled and stamped documents renamed, each choice
// a name pattern built from the Bates Numbers page's starting number.
#include <cstdint>
#include <span>
#include <string>

#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

namespace numdesk {

class CBatesPage;

class CRenamePage : public WizardPage, public PageState {
  Q_OBJECT

 public:
  explicit CRenamePage(QWidget* parent = nullptr);

  // The page whose starting-number text the choices are built from.
  void SetBatesPage(CBatesPage* page) { bates_page_ = page; }
  // Rebuilds the offered choices from the Bates page's current text.
  void Apply();
  // The current choices' patterns, UTF-8, without blanks, CR, LF and tabs at either end;
  // empty when pages get no labels or documents keep their names.
  std::string GetPagePattern() const;
  std::string GetDocumentPattern() const;
  // Checks the document-name pattern; a refused one is explained in a message box, its box
  // gets the focus, and false is returned.
  bool Validate();

  // Shows the two pattern boxes in advanced mode and hides them otherwise.
  void SetAdvanced(bool on);
  // Chooses "Don't rename the documents.", as a click on it does.
  void ChooseKeepDocumentNames();

  // The page's member of the state document: the two boxes' texts and the current choices
  // by index.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

  // A choice: its radio button (0 for the box's own pattern, which has none) and its index.
  struct Choice {
    int radio_id;
    std::int32_t index;
  };

 private:
  void Choose(std::span<const Choice> choices, std::int32_t index, std::int32_t& current);

  CBatesPage* bates_page_ = nullptr;
  std::int32_t page_choice_ = 0;
  std::int32_t document_choice_ = 0;
};

}  // namespace numdesk
