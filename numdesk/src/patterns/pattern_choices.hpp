#pragma once
// The patterns that the Rename page offers, built from the Bates text: for the documents' new
// names and for the page labels. A choice's id is its place on the page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/name_pattern.hpp"

namespace numdesk {

struct PatternChoice {
  std::int32_t id = 0;
  std::string pattern;  // UTF-8

  friend bool operator==(const PatternChoice&, const PatternChoice&) = default;
};

// The pattern's text in [from, to) without the bytes that no file name may hold; codes that
// lie wholly inside are copied as written.
std::string CleanFileNameText(const NamePattern& pattern, std::size_t from, std::size_t to);

// `bates` and `context` as the Bates text's Parse left them.
std::vector<PatternChoice> DocumentNameChoices(const NamePattern& bates,
                                               const NamePatternContext& context);
std::vector<PatternChoice> PageNameChoices(const NamePattern& bates,
                                           const NamePatternContext& context);

}  // namespace numdesk
