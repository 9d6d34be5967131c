#pragma once
// Content-stream operators built from a line of test text such as "/F1 12 Tf (Hi) Tj":
// "/name" is a name, "(text)" a string without blanks, a number a number, and any other
// word the operator that takes the operands before it.
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vitrel/content_operands.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos::testing_support {

struct OperatorCall {
  ContentOperands operands;
  std::string op;
};

inline std::vector<OperatorCall> operator_calls(const RefCPtr<Doc>& doc, std::string_view text) {
  std::vector<OperatorCall> calls;
  ContentOperands operands;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const unsigned char first = static_cast<unsigned char>(word[0]);
    if (word[0] == '/') {
      operands.PushBack(NewName(doc, word.substr(1)));
    } else if (word[0] == '(') {
      operands.PushBack(NewString(doc, word.substr(1, word.size() - 2)));
    } else if (std::isdigit(first) || word[0] == '-' || word[0] == '.') {
      operands.PushBack(RefCPtr<Obj>(new Number(doc, std::stod(word), word)));
    } else {
      calls.push_back({std::move(operands), word});
      operands = {};
    }
  }
  return calls;
}

inline void write_operators(TextWriter& writer, const RefCPtr<Doc>& doc, std::string_view text) {
  for (const OperatorCall& call : operator_calls(doc, text))
    writer.WriteOperator(call.operands, call.op);
}

}  // namespace Cos::testing_support
