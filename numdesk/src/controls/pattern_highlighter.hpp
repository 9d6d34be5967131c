#pragma once
// Colours given spans of a document blue; the rest keeps the automatic colour.
#include <QSyntaxHighlighter>

#include <vector>

#include "controls/pattern_code_spans.hpp"

namespace numdesk {

class PatternHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

  // Document positions; recolours the whole document.
  void SetSpans(std::vector<CodeSpan> spans);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  std::vector<CodeSpan> spans_;
};

}  // namespace numdesk
