// Parses arbitrary text as a name pattern and renders it, its number in the pattern's width
// and the Rename page's choices, with contexts at the ends of the number range. Besides never
// crashing or overflowing, the tokens must lie in the text in order, a pattern without tokens
// must render as its text, and the choices must come in the order of their ids.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/file_name_rules.hpp"
#include "patterns/line_text.hpp"
#include "patterns/name_pattern.hpp"
#include "patterns/name_pattern_check.hpp"
#include "patterns/pattern_choices.hpp"
#include "platform/utf8.hpp"
#include "text/wide_text.hpp"

namespace {

using namespace numdesk;

void CheckTokens(const NamePattern& pattern) {
  std::size_t previous_end = 0;
  for (const NamePatternToken& token : pattern.Tokens()) {
    if (token.start < previous_end || token.end <= token.start ||
        token.end > pattern.Text().size() || token.width < 0)
      std::abort();
    previous_end = token.end;
  }
}

void CheckChoices(const std::vector<PatternChoice>& choices, std::int32_t last_id,
                  const NamePatternContext& context) {
  if (choices.empty() || choices.front() != PatternChoice{0, ""} || choices.back().id != last_id)
    std::abort();
  for (std::size_t i = 1; i < choices.size(); ++i) {
    if (choices[i].id <= choices[i - 1].id) std::abort();
    NamePatternContext scratch;
    NamePattern offered;
    offered.Parse(choices[i].pattern, scratch);
    CheckTokens(offered);
    (void)offered.Render(context);
    (void)CheckNamePattern(offered);
  }
}

void RenderAtTheEnds(const NamePattern& pattern, std::string_view path) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  NamePatternContext context;
  context.SetDocument(path, kMax - 1, std::numeric_limits<std::int32_t>::max(), kMax);
  context.NextPage();
  context.NextPage();
  context.NextDocument();
  (void)pattern.Render(context);
  context.SetDocument(path, kMin, std::numeric_limits<std::int32_t>::min(), kMin);
  (void)pattern.Render(context);
  (void)ZeroPadded(pattern.NumberFormatOf(kMin));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NamePatternContext context;
  NamePattern pattern;
  pattern.Parse(text, context);
  CheckTokens(pattern);
  if (pattern.Text() != text && !pattern.Text().empty()) std::abort();
  const std::string rendered = pattern.Render(context);
  if (pattern.Tokens().empty() && rendered != pattern.Text()) std::abort();

  const NamePatternCheck check = CheckNamePattern(pattern);
  if (check.result == NamePatternCheckResult::kBadCharacter &&
      !IsBadFileNameChar(static_cast<unsigned char>(check.bad_character)))
    std::abort();

  CheckChoices(DocumentNameChoices(pattern, context), 7, context);
  CheckChoices(PageNameChoices(pattern, context), 3, context);
  if (CollapseLines(text).find_first_of("\r\n") != std::string::npos) std::abort();
  RenderAtTheEnds(pattern, text);

  const std::string round_trip = WideToUtf8(Utf8ToWide(text));
  if (round_trip != platform::utf8_lossy(text)) std::abort();
  return 0;
}
