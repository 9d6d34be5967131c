// The Rename page's choices without a window: which samples the starting number offers, what
// becomes of the current choice when it changes, typed patterns and advanced mode.
#include "patterns/rename_choice_state.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

constexpr RenameSet kPages = RenameSet::kPages;
constexpr RenameSet kDocuments = RenameSet::kDocuments;
constexpr std::int32_t kKeep = RenameChoiceState::kKeepNames;
constexpr std::int32_t kCustomPage = RenameChoiceState::CustomIndex(kPages);
constexpr std::int32_t kCustomDocument = RenameChoiceState::CustomIndex(kDocuments);

const std::string kFirst = "[no-bates-number][first-bates:000001]";
const std::string kRange = kFirst + "-[last-bates:000002]";

// The state with every choice the page is told of recorded.
class RenameChoices : public testing::Test {
 protected:
  void SetUp() override {
    state.SetChoiceMadeHandler([this](RenameSet set) { made.push_back(set); });
  }
  // The offered samples of `set` with their captions.
  std::map<std::int32_t, std::string> Offered(RenameSet set) const {
    std::map<std::int32_t, std::string> offered;
    for (std::int32_t index = kKeep + 1; index < RenameChoiceState::CustomIndex(set); ++index)
      if (state.IsOffered(set, index)) offered[index] = state.Caption(set, index);
    return offered;
  }

  RenameChoiceState state;
  std::vector<RenameSet> made;
};

TEST_F(RenameChoices, TheStartingNumberDecidesWhichSamplesAreOfferedAndWhatTheySay) {
  struct Case {
    std::string bates_text;
    std::map<std::int32_t, std::string> pages;
    std::map<std::int32_t, std::string> documents;
  };
  const Case cases[] = {
      {"Halvik vs. Halvik\r\n000001", {{1, "000001"}}, {{1, "000001"}, {2, "000001-000002"}}},
      // "&" doubled for the caption; ':' may label a page but not name a file.
      {"Smith & Jones: A000100",
       {{1, "000100"}, {2, "Smith && Jones: A000100"}},
       {{1, "000100"},
        {2, "000100-000101"},
        {3, "Smith && Jones A000100"},
        {4, "Smith && Jones A000100-000101"},
        {5, "000100 Smith && Jones A "},
        {6, "000100-000101 Smith && Jones A "}}},
      {"[bates-number:0050]", {{1, "0050"}}, {{1, "0050"}, {2, "0050-0051"}}},
      // No Bates number: nothing but keeping the names and the boxes' own patterns.
      {"[file-name]", {}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    state.Offer(c.bates_text);
    EXPECT_EQ(Offered(kPages), c.pages) << c.bates_text;
    EXPECT_EQ(Offered(kDocuments), c.documents) << c.bates_text;
  }
  // The pattern is the code as the run reads it, not the caption.
  state.Offer("Smith & Jones: A000100");
  state.Select(kPages, 2);
  EXPECT_EQ(state.CurrentPattern(kPages), "Smith & Jones: A000100");
  state.Select(kDocuments, 3);
  EXPECT_EQ(state.CurrentPattern(kDocuments),
            "Smith & Jones A[no-bates-number][first-bates:000100]");
}

TEST_F(RenameChoices, ACurrentSampleThatIsNoLongerOfferedGivesWayToKeepingTheNames) {
  struct Case {
    const char* why;
    RenameSet set;
    std::int32_t chosen;
    std::string then_offered;
    std::int32_t current;         // after the second Offer
    std::string pattern;          // the current pattern then
    std::vector<RenameSet> made;  // by the second Offer
  };
  const Case cases[] = {
      {"gone", kDocuments, 4, "Halvik vs. Halvik\r\n000001", kKeep, "", {kDocuments}},
      {"gone", kPages, 2, "000001", kKeep, "", {kPages}},
      {"still offered: the new numbers",
       kDocuments,
       2,
       "Box 12 B000007",
       2,
       "[no-bates-number][first-bates:000007]-[last-bates:000008]",
       {}},
      {"kept names stay", kDocuments, kKeep, "[file-name]", kKeep, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    state = RenameChoiceState();
    state.SetChoiceMadeHandler([this](RenameSet set) { made.push_back(set); });
    state.Offer("Halvik vs. Halvik 000001");
    state.Select(c.set, c.chosen);
    made.clear();
    state.Offer(c.then_offered);
    EXPECT_EQ(state.Current(c.set), c.current);
    EXPECT_EQ(state.CurrentPattern(c.set), c.pattern);
    EXPECT_EQ(made, c.made);
  }
}

// A typed pattern is the user's and survives any starting number.
TEST_F(RenameChoices, TheBoxesOwnPatternOutlivesANewStartingNumber) {
  state.SetAdvanced(true);
  state.Offer("Halvik vs. Halvik 000001");
  state.Type(kDocuments, "[doc-number]");
  state.Offer("[file-name]");
  EXPECT_EQ(state.Current(kDocuments), kCustomDocument);
  EXPECT_EQ(state.UsedPattern(kDocuments), "[doc-number]");
}

// A stored state chooses before the starting number is known: the sample takes its pattern
// once it is offered.
TEST_F(RenameChoices, ASampleChosenBeforeTheFirstOfferTakesItsPatternThen) {
  state.Select(kDocuments, 2);
  EXPECT_EQ(state.CurrentPattern(kDocuments), "");
  state.Offer("Halvik vs. Halvik 000001");
  EXPECT_EQ(state.Current(kDocuments), 2);
  EXPECT_EQ(state.UsedPattern(kDocuments), kRange);
}

TEST_F(RenameChoices, AnIndexThatNoChoiceHasSelectsNothing) {
  struct Case {
    RenameSet set;
    std::int32_t index;
    bool selected;
  };
  const Case cases[] = {
      {kPages, -1, false},
      {kPages, kKeep, true},
      {kPages, kCustomPage, true},
      {kPages, kCustomPage + 1, false},
      {kDocuments, 6, true},
      {kDocuments, kCustomDocument, true},
      {kDocuments, kCustomDocument + 1, false},
  };
  for (const Case& c : cases) {
    state.Select(c.set, 1);
    made.clear();
    state.Select(c.set, c.index);
    EXPECT_EQ(state.Current(c.set), c.selected ? c.index : 1) << c.index;
    EXPECT_EQ(made.size(), c.selected ? 1u : 0u) << c.index;
  }
}

TEST_F(RenameChoices, TypingMakesTheBoxesOwnPatternCurrentAndAChoiceKeepsIt) {
  state.SetAdvanced(true);
  state.Offer("Halvik vs. Halvik 000001");
  state.Select(kDocuments, 3);
  made.clear();
  state.Type(kDocuments, " [file-name] x ");
  EXPECT_EQ(made, std::vector<RenameSet>{kDocuments});
  EXPECT_TRUE(state.IsCustom(kDocuments));
  EXPECT_EQ(state.UsedPattern(kDocuments), "[file-name] x");
  EXPECT_FALSE(state.IsCustom(kPages)) << "the other set keeps its choice";

  state.Select(kDocuments, 2);
  EXPECT_EQ(state.UsedPattern(kDocuments), kRange);
  EXPECT_EQ(state.CustomPattern(kDocuments), " [file-name] x ") << "kept for the state";

  // A stored pattern is the box's own without being chosen.
  made.clear();
  state.SetCustomPattern(kPages, "P[page-number]");
  EXPECT_EQ(state.Current(kPages), kKeep);
  EXPECT_TRUE(made.empty());
  state.Select(kPages, kCustomPage);
  EXPECT_EQ(state.UsedPattern(kPages), "P[page-number]");
}

TEST_F(RenameChoices, TheUsedPatternLosesBlanksCrLfAndTabsAtItsEndsOnly) {
  const struct {
    std::string typed;
    std::string used;
  } cases[] = {
      {" \t[file-name] x\r\n", "[file-name] x"},
      {" \r\n\t ", ""},
      {"", ""},
      {"\xc2\xa0[file-name]\xc2\xa0", "\xc2\xa0[file-name]\xc2\xa0"},  // a no-break space stays
      {"\v[file-name]\f", "\v[file-name]\f"},
  };
  for (const auto& c : cases) {
    state.Type(kPages, c.typed);
    EXPECT_EQ(state.UsedPattern(kPages), c.used) << c.typed;
  }
}

// Outside advanced mode the boxes are hidden: their patterns would rename behind the user's
// back, so each set whose box's own pattern is current keeps the names instead.
TEST_F(RenameChoices, OutsideAdvancedModeTheBoxesOwnPatternsGiveWay) {
  struct Case {
    bool advanced;
    std::int32_t pages;  // chosen before
    std::int32_t documents;
    std::int32_t pages_after;
    std::int32_t documents_after;
    std::vector<RenameSet> made;
  };
  const Case cases[] = {
      {false, kCustomPage, kCustomDocument, kKeep, kKeep, {kPages, kDocuments}},
      {false, 1, kCustomDocument, 1, kKeep, {kDocuments}},
      {false, kCustomPage, 2, kKeep, 2, {kPages}},
      {true, kCustomPage, kCustomDocument, kCustomPage, kCustomDocument, {}},
  };
  for (const Case& c : cases) {
    for (bool by_switch : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.advanced << by_switch << c.pages << c.documents);
      state = RenameChoiceState();
      state.SetChoiceMadeHandler([this](RenameSet set) { made.push_back(set); });
      state.SetAdvanced(by_switch || c.advanced);
      state.SetCustomPattern(kPages, "P");
      state.SetCustomPattern(kDocuments, "[file-name]");
      state.Select(kPages, c.pages);
      state.Select(kDocuments, c.documents);
      made.clear();
      // As the page loads a state, or as the user leaves advanced mode.
      if (by_switch)
        state.SetAdvanced(c.advanced);
      else
        state.DropHiddenCustomChoices();
      EXPECT_EQ(state.advanced(), c.advanced);
      EXPECT_EQ(state.Current(kPages), c.pages_after);
      EXPECT_EQ(state.Current(kDocuments), c.documents_after);
      EXPECT_EQ(made, c.made);
      EXPECT_EQ(state.CustomPattern(kDocuments), "[file-name]") << "kept for advanced mode";
    }
  }
}

}  // namespace
}  // namespace numdesk
