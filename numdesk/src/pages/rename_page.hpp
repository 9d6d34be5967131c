#pragma once
// The Rename page: how stamped pages are labelled and stamped documents renamed, each choice
// a name pattern built from the Bates Numbers page's starting number.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pages/wizard_page.hpp"
#include "patterns/pattern_choices.hpp"
#include "settings/state_document.hpp"

class QAbstractButton;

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

  // A choice of one of the page's tables: the radio button's id (the box's own choice has an
  // id of its own and no radio button) and its index, which the state document stores.
  struct ChoiceEntry {
    int choice_id;
    std::int32_t index;
  };
  // One entry of the choice map.
  struct RenameChoice {
    int choice_id = 0;
    std::int32_t index = 0;
    std::string pattern;               // UTF-8
    QAbstractButton* radio = nullptr;  // none for the boxes' own choices
  };

  // Each set of choices: its table, its pattern box, the box's own choice and the radio
  // button that stands in when a choice goes away.
  struct ChoiceSet {
    std::span<const ChoiceEntry> table;
    int box_id;
    int custom_id;
    int fallback_id;
  };

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void OnButton(int id) override;

 private:
  void InitChoices(std::span<const ChoiceEntry> table);
  // Shows the radio buttons of `radios` whose index `offered` has, with the pattern's
  // rendering as caption, and hides the others.
  void ApplyChoices(std::span<const ChoiceEntry> radios, std::vector<PatternChoice> offered,
                    int fallback_id, const NamePatternContext& context);
  void OnRadioClicked(const ChoiceSet& set, int id);
  void OnPatternChanged(const ChoiceSet& set);
  // The current choice's pattern into the set's box, without making it the custom choice.
  void ShowCurrentPattern(const ChoiceSet& set);
  void SelectByIndex(const ChoiceSet& set, std::int32_t index);
  // Clicks the stand-in radio button of each set whose box's own choice is current.
  void FallBackFromCustomChoices();
  // The text of a pattern box in UTF-8, line breaks as CR LF.
  std::string BoxPattern(int box_id) const;
  int& CurrentOf(const ChoiceSet& set);
  const RenameChoice& Current(const ChoiceSet& set) const;

  CBatesPage* bates_page_ = nullptr;
  std::map<int, RenameChoice> choices_;
  int page_choice_ = 0;
  int document_choice_ = 0;
  // Set while the page writes a pattern into a box itself.
  bool suppress_changes_ = false;
  bool advanced_ = false;
};

}  // namespace numdesk
