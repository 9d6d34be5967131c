#pragma once
// The Rename page's choices without the page: for the page labels and for the documents' new
// names, which choice is current, the pattern each choice stands for, which of them the
// starting number offers, and the user's own pattern typed into the set's box.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace numdesk {

enum class RenameSet { kPages = 0, kDocuments = 1 };

class RenameChoiceState {
 public:
  // A set's choices by index, as the state document stores them: the first keeps the names,
  // the last is the user's own pattern in the set's box, and the sample choices lie between.
  static constexpr std::int32_t kKeepNames = 0;
  static constexpr std::int32_t CustomIndex(RenameSet set) {
    return set == RenameSet::kPages ? 3 : 7;
  }

  // Both sets keep the names; every sample is offered, with an empty pattern, until Offer.
  RenameChoiceState();

  // Called each time a set's choice is made, also when it is made again: the page shows it.
  void SetChoiceMadeHandler(std::function<void(RenameSet)> handler) {
    choice_made_ = std::move(handler);
  }

  // Rebuilds the sample choices from the starting number's text (UTF-8). A current sample
  // that is no longer offered gives way to keeping the names; the user's own pattern stays.
  void Offer(std::string_view bates_text);
  // Makes choice `index` current, as a click on its radio button does; an index that no
  // choice has selects nothing.
  void Select(RenameSet set, std::int32_t index);
  // The user typed `pattern` into the set's box: it is the set's own pattern, and current.
  void Type(RenameSet set, std::string pattern);
  // The user's own pattern as stored, without making it current.
  void SetCustomPattern(RenameSet set, std::string pattern);
  // Outside advanced mode the boxes are hidden: a set whose own pattern is current keeps the
  // names instead (the pattern is kept for advanced mode).
  void SetAdvanced(bool on);
  void DropHiddenCustomChoices();

  bool advanced() const { return advanced_; }
  std::int32_t Current(RenameSet set) const { return Of(set).current; }
  bool IsCustom(RenameSet set) const { return Current(set) == CustomIndex(set); }
  // The current choice's pattern as the set's box shows it (UTF-8).
  const std::string& CurrentPattern(RenameSet set) const;
  // The current pattern without blanks, CR, LF and tabs at either end: what the run uses;
  // empty when pages get no labels or documents keep their names.
  std::string UsedPattern(RenameSet set) const;
  const std::string& CustomPattern(RenameSet set) const;
  // Whether the starting number offers sample `index`, and what its radio button says then
  // ("&" doubled, UTF-8).
  bool IsOffered(RenameSet set, std::int32_t index) const;
  const std::string& Caption(RenameSet set, std::int32_t index) const;

 private:
  struct Choice {
    std::string pattern;
    std::string caption;
    bool offered = true;
  };
  struct ChoiceSet {
    std::vector<Choice> choices;
    std::int32_t current = kKeepNames;
  };

  ChoiceSet& Of(RenameSet set) { return sets_[static_cast<std::size_t>(set)]; }
  const ChoiceSet& Of(RenameSet set) const { return sets_[static_cast<std::size_t>(set)]; }
  const Choice& At(RenameSet set, std::int32_t index) const;

  std::array<ChoiceSet, 2> sets_;
  bool advanced_ = false;
  std::function<void(RenameSet)> choice_made_;
};

}  // namespace numdesk
