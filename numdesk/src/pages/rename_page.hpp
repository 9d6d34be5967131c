#pragma once
// The Rename page: how stamped pages are labelled and stamped documents renamed, each choice
// a name pattern built from the Bates Numbers page's starting number.
#include <map>
#include <span>
#include <string>

#include "patterns/rename_choice_state.hpp"
#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

class QAbstractButton;

namespace numdesk {

class CBatesPage;
class VarnsEditCtrl;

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
  // The current choice for the documents' names, and choosing one by that index.
  std::int32_t DocumentChoice() const;
  void SelectDocumentChoice(std::int32_t choice);

  // The page's member of the state document: the two boxes' texts and the current choices
  // by index.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

  // Each set of choices: its radio buttons by choice index (the box's own choice, the last,
  // has none), its pattern box, and the example that stands in the box's place outside
  // advanced mode, with its text when the names are kept.
  struct ChoiceSet {
    RenameSet set;
    std::span<const int> radio_ids;
    int box_id;
    int example_id;
    const char16_t* keep_names;
  };

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void OnButton(int id) override;

 private:
  // The pattern boxes, taken once after building.
  struct Ui {
    VarnsEditCtrl* page_pattern;
    VarnsEditCtrl* document_pattern;
  };

  VarnsEditCtrl* Box(int box_id) const;
  // Shows which radio buttons the starting number offers, with the pattern's rendering as
  // caption, and hides the others.
  void ShowOffered(const ChoiceSet& set);
  // Checks the radio button of the set's current choice alone; a choice other than the box's
  // own shows its pattern in the box.
  void ShowChoice(const ChoiceSet& set);
  void OnPatternChanged(const ChoiceSet& set);
  // The current choice's pattern into the set's box, without making it the custom choice, and
  // what it gives into the set's example.
  void ShowCurrentPattern(const ChoiceSet& set);
  // The text of a pattern box in UTF-8, line breaks as CR LF.
  std::string BoxPattern(int box_id) const;

  const Ui ui_;
  CBatesPage* bates_page_ = nullptr;
  RenameChoiceState state_;
  std::map<int, QAbstractButton*> radios_;  // taken once after building
  // Set while the page writes a pattern into a box itself.
  bool suppress_changes_ = false;
};

}  // namespace numdesk
