#pragma once
// The operands of one content-stream operator, in the order they are written before it.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "vitrel/assert.hpp"
#include "vitrel/obj.hpp"

namespace Cos {

class ContentOperands {
 public:
  ContentOperands() = default;
  ContentOperands(std::initializer_list<RefCPtr<Obj>> operands) : m_operands(operands) {}

  void PushBack(RefCPtr<Obj> operand) { m_operands.push_back(std::move(operand)); }
  bool IsEmpty() const { return m_operands.empty(); }
  std::size_t Size() const { return m_operands.size(); }
  const RefCPtr<Obj>& At(std::size_t index) const {
    VITREL_ASSERT(index < m_operands.size());
    return m_operands[index];
  }

 private:
  std::vector<RefCPtr<Obj>> m_operands;
};

}  // namespace Cos
