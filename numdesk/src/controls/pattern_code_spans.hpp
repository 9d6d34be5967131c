#pragma once
// Where a pattern box's text holds codes: the spans of the name pattern's tokens, as positions
// of the box's text. The pattern is parsed as UTF-8, so its byte offsets are mapped back to
// UTF-16 positions; a line break is one position in both.
#include <QString>

#include <vector>

namespace numdesk {

struct CodeSpan {
  qsizetype start = 0;
  qsizetype end = 0;  // one past the span

  friend bool operator==(const CodeSpan&, const CodeSpan&) = default;
};

// In order; no two overlap.
std::vector<CodeSpan> PatternCodeSpans(const QString& text);

}  // namespace numdesk
