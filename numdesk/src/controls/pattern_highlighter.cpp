/*
 * QSyntaxHighlighter calls highlightBlock once per block. Each span is clipped to the block and
 * coloured in block-relative offsets.
 */
#include "controls/pattern_highlighter.hpp"

#include <QTextCharFormat>

#include <algorithm>

namespace numdesk {

void PatternHighlighter::SetSpans(std::vector<CodeSpan> spans) {
  spans_ = std::move(spans);
  rehighlight();
}

void PatternHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat code;
  code.setForeground(QColor(0, 0, 255));
  const qsizetype block_start = currentBlock().position();
  const qsizetype block_end = block_start + text.size();
  for (const CodeSpan& span : spans_) {
    // For example, a span 5..12 against a block at 10 with 4 characters clips to 10..12, which
    // gives setFormat(0, 2).
    const qsizetype start = std::max(span.start, block_start);
    const qsizetype end = std::min(span.end, block_end);
    if (start < end)
      setFormat(static_cast<int>(start - block_start), static_cast<int>(end - start), code);
  }
}

}  // namespace numdesk
