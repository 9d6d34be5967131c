#pragma once
// Follows a content stream operator by operator: the stroking and nonstroking color spaces
// (saved by q, restored by Q) and the resources its operators name, looked up in the page's
// /Resources dictionary.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vitrel/content_operands.hpp"
#include "vitrel/obj.hpp"

namespace Cos {

// The /Resources categories that operators name entries of.
enum class ResourceKind { ColorSpace, XObject, ExtGState, Font, Pattern, Properties, Shading };

// The category's key in a /Resources dictionary, without the slash.
std::string_view CategoryName(ResourceKind kind);

// True for the name /Pattern; any other object, name or not, gives false.
bool IsPatternName(const RefCPtr<Obj>& obj);

class ResourceTracker {
 public:
  // A resource named by an operator: `value` is its entry in the resources, or empty when
  // the resources have none.
  struct Finding {
    ResourceKind kind;
    std::string name;
    RefCPtr<Obj> value;
  };

  // `resources` may be a reference, or a null when the page has none.
  explicit ResourceTracker(RefCPtr<Obj> resources);

  void Operator(const ContentOperands& operands, std::string_view op);
  // Replaces a name operand by its non-null entry in the resources' category; any other
  // operand, and a name the category lacks, stays as it is.
  void Resolve(ResourceKind kind, RefCPtr<Obj>& operand) const;

  // Every resource named so far, in the order the operators named them.
  const std::vector<Finding>& Findings() const { return m_findings; }

 private:
  // The states a color space can leave: a Pattern space, or any other.
  static constexpr int kPatternSpace = 5;
  static constexpr int kOtherSpace = 1;

  void SetSpace(int& space, const RefCPtr<Obj>& operand);
  void SetColor(int& space, const RefCPtr<Obj>& operand);
  void Find(ResourceKind kind, const RefCPtr<Obj>& operand);

  int m_strokingSpace = 0;
  int m_nonstrokingSpace = 0;
  // Pairs of stroking and nonstroking space saved by q, so a Q can never restore half.
  std::vector<std::pair<int, int>> m_stackSpaces;
  RefCPtr<Obj> m_resources;
  std::vector<Finding> m_findings;
};

}  // namespace Cos
