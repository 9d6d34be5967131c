/*
 * Keeps, for each of the two sets, a vector of choices sized to the set's custom index plus one,
 * and the index of the current choice. Offer parses the Bates text once and refreshes only the
 * sample slots between keeping the names and the custom pattern. When the current sample is no
 * longer offered, Offer falls back to keeping the names. Every change of the current index goes
 * through Select, which calls the handler. UsedPattern trims the current choice's pattern for the
 * run.
 */
#include "patterns/rename_choice_state.hpp"

#include <algorithm>

#include "patterns/rename_choices.hpp"
#include "patterns/name_pattern.hpp"
#include "patterns/pattern_choices.hpp"

namespace numdesk {
namespace {

// Pages come before documents, so the constructor, Offer and DropHiddenCustomChoices handle the
// page set first and fire its handler call first.
constexpr std::array kSets = {RenameSet::kPages, RenameSet::kDocuments};

// Example: "  A\t" has first = 2 and last = 2, so it yields substr(2, 1) = "A". A pattern made
// only of these characters yields an empty string.
std::string TrimmedPattern(const std::string& pattern) {
  constexpr std::string_view kEdges = " \r\n\t";
  const std::size_t first = pattern.find_first_not_of(kEdges);
  if (first == std::string::npos) return {};
  return pattern.substr(first, pattern.find_last_not_of(kEdges) - first + 1);
}

}  // namespace

RenameChoiceState::RenameChoiceState() {
  // This gives pages four choices (0 to 3) and documents eight (0 to 7), each with an empty
  // pattern and caption and offered set to true.
  for (RenameSet set : kSets)
    Of(set).choices.resize(static_cast<std::size_t>(CustomIndex(set)) + 1);
}

const RenameChoiceState::Choice& RenameChoiceState::At(RenameSet set, std::int32_t index) const {
  // at() throws std::out_of_range for an index past the end. A negative index converts to a huge
  // size_t and throws too.
  return Of(set).choices.at(static_cast<std::size_t>(index));
}

void RenameChoiceState::Offer(std::string_view bates_text) {
  NamePatternContext context;
  NamePattern bates;
  bates.Parse(bates_text, context);
  for (RenameSet set : kSets) {
    std::vector<PatternChoice> offered = set == RenameSet::kPages
                                             ? PageNameChoices(bates, context)
                                             : DocumentNameChoices(bates, context);
    std::ranges::sort(offered, {}, &PatternChoice::id);
    // Only the samples are rebuilt: keeping the names has no pattern, and the set's own
    // pattern is the user's.
    for (std::int32_t index = kKeepNames + 1; index < CustomIndex(set); ++index) {
      Choice& choice = Of(set).choices[static_cast<std::size_t>(index)];
      const auto found = std::ranges::find(offered, index, &PatternChoice::id);
      choice.offered = found != offered.end();
      // A choice that is not offered keeps its previous pattern and caption. Only the flag
      // changes.
      if (!choice.offered) {
        // The fallback goes through Select, so the handler hears of it.
        if (Current(set) == index) Select(set, kKeepNames);
        continue;
      }
      choice.pattern = found->pattern;
      // The caption takes its numbers from the context that this same Parse filled.
      choice.caption = ChoiceCaption(found->pattern, context);
    }
  }
}

void RenameChoiceState::Select(RenameSet set, std::int32_t index) {
  // An index outside the range is ignored without calling the handler. Selecting the current index
  // again still calls it.
  if (index < kKeepNames || index > CustomIndex(set)) return;
  Of(set).current = index;
  if (choice_made_) choice_made_(set);
}

void RenameChoiceState::Type(RenameSet set, std::string pattern) {
  SetCustomPattern(set, std::move(pattern));
  Select(set, CustomIndex(set));
}

void RenameChoiceState::SetCustomPattern(RenameSet set, std::string pattern) {
  // back() is always the custom slot, because the constructor sized the vector to CustomIndex + 1.
  Of(set).choices.back().pattern = std::move(pattern);
}

void RenameChoiceState::SetAdvanced(bool on) {
  advanced_ = on;
  // Turning advanced mode on drops nothing. Turning it off moves a current custom choice to
  // keeping the names, and the typed pattern stays stored.
  DropHiddenCustomChoices();
}

void RenameChoiceState::DropHiddenCustomChoices() {
  if (advanced_) return;
  for (RenameSet set : kSets)
    if (IsCustom(set)) Select(set, kKeepNames);
}

const std::string& RenameChoiceState::CurrentPattern(RenameSet set) const {
  // Current is always a valid index, because Select rejects anything outside 0 to CustomIndex.
  return At(set, Current(set)).pattern;
}

std::string RenameChoiceState::UsedPattern(RenameSet set) const {
  return TrimmedPattern(CurrentPattern(set));
}

const std::string& RenameChoiceState::CustomPattern(RenameSet set) const {
  return Of(set).choices.back().pattern;
}

bool RenameChoiceState::IsOffered(RenameSet set, std::int32_t index) const {
  return At(set, index).offered;
}

const std::string& RenameChoiceState::Caption(RenameSet set, std::int32_t index) const {
  return At(set, index).caption;
}

}  // namespace numdesk
