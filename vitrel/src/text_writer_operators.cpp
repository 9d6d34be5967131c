#include "vitrel/content_operands.hpp"
#include "vitrel/content_operators.hpp"
#include "vitrel/resource_tracker.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos {

void TextWriter::SetOperatorOutput(bool comments, ResourceTracker* tracker) {
  m_operatorComments = comments;
  m_tracker = tracker;
}

void TextWriter::WriteOperator(const ContentOperands& operands, std::string_view op) {
  if (m_tracker != nullptr) m_tracker->Operator(operands, op);
  if (IsClosingOperator(op)) Narrow();
  const std::string_view description = DescribeOperator(op);
  // EI follows image data, where a comment line would read as more data: its note goes
  // after it instead. An empty description would only give an empty comment.
  if (m_operatorComments && op != "EI" && !description.empty()) {
    if (m_onLine) LineEnd();
    WriteToken("% " + std::string(description));
    LineEnd();
  }
  for (std::size_t i = 0; i < operands.Size(); ++i) {
    if (i > 0) Separator();
    WriteValue(operands.At(i));
  }
  if (op == "ID") {
    // Exactly one blank separates "ID" from the image data the caller writes next.
    if (m_onLine) LineEnd();
    WriteToken("ID ");
  } else if (op == "EI") {
    LineEnd();
    WriteToken("EI");
    if (m_operatorComments) Put(" % " + std::string(description));
    LineEnd();
  } else {
    // A separator keeps the operator apart from a number or name before it.
    if (!operands.IsEmpty()) Separator();
    WriteToken(op);
    LineEnd();
  }
  if (IsOpeningOperator(op)) Widen();
}

}  // namespace Cos
