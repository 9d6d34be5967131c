/*
 * Follows the operators of a content stream and records, for each resource name an operator uses,
 * its kind, the name, and the value found for it in the resources dictionary (an empty handle when
 * there is none). Stroking and nonstroking color space states are kept so that SCN and scn know
 * whether their operand names a pattern. The operators q and Q save and restore these states.
 */
#include "vitrel/resource_tracker.hpp"

#include <tuple>

#include "vitrel/errors.hpp"

namespace Cos {

std::string_view CategoryName(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::ColorSpace: return "ColorSpace";
    case ResourceKind::XObject: return "XObject";
    case ResourceKind::ExtGState: return "ExtGState";
    case ResourceKind::Font: return "Font";
    case ResourceKind::Pattern: return "Pattern";
    case ResourceKind::Properties: return "Properties";
    case ResourceKind::Shading: return "Shading";
  }
  // A value outside the listed kinds gives an empty name.
  return {};
}

bool IsPatternName(const RefCPtr<Obj>& obj) {
  try {
    // An operand that is not a name throws NotNameError inside GetName and counts as no match.
    return obj->GetName() == "Pattern";
  } catch (const NotNameError&) {
    return false;
  }
}

ResourceTracker::ResourceTracker(RefCPtr<Obj> resources) : m_resources(std::move(resources)) {}

void ResourceTracker::Operator(const ContentOperands& operands, std::string_view op) {
  if (op == "q") {
    m_stackSpaces.emplace_back(m_strokingSpace, m_nonstrokingSpace);
  } else if (op == "Q" && !m_stackSpaces.empty()) {
    std::tie(m_strokingSpace, m_nonstrokingSpace) = m_stackSpaces.back();
    m_stackSpaces.pop_back();
  }
  // q and Q take no operands, so they are handled before this check.
  if (operands.IsEmpty()) return;
  const RefCPtr<Obj>& first = operands.At(0);
  // Color components come first and a pattern name last, so SCN and scn look at the last operand.
  const RefCPtr<Obj>& last = operands.At(operands.Size() - 1);
  // For DP the tag comes first and the properties name second, which is why it needs two operands.
  if (op == "CS")
    SetSpace(m_strokingSpace, first);
  else if (op == "cs")
    SetSpace(m_nonstrokingSpace, first);
  else if (op == "SCN")
    SetColor(m_strokingSpace, last);
  else if (op == "scn")
    SetColor(m_nonstrokingSpace, last);
  else if (op == "Do")
    Find(ResourceKind::XObject, first);
  else if (op == "Tf")
    Find(ResourceKind::Font, first);
  else if (op == "gs")
    Find(ResourceKind::ExtGState, first);
  else if (op == "sh")
    Find(ResourceKind::Shading, first);
  else if (op == "DP" && operands.Size() >= 2)
    Find(ResourceKind::Properties, operands.At(1));
}

void ResourceTracker::SetSpace(int& space, const RefCPtr<Obj>& operand) {
  if (IsPatternName(operand)) {
    // A Pattern space is set with no dictionary lookup and no finding.
    space = kPatternSpace;
    return;
  }
  space = kOtherSpace;
  Find(ResourceKind::ColorSpace, operand);
}

// In a Pattern space the color is a pattern's name; outside one, the operand is taken as a
// color space, and the name Pattern enters that space.
void ResourceTracker::SetColor(int& space, const RefCPtr<Obj>& operand) {
  if (space == kPatternSpace) {
    Find(ResourceKind::Pattern, operand);
  } else {
    SetSpace(space, operand);
  }
}

void ResourceTracker::Find(ResourceKind kind, const RefCPtr<Obj>& operand) {
  if (!operand->IsName()) return;
  RefCPtr<Obj> value = operand;
  Resolve(kind, value);
  // A value unchanged by Resolve means the lookup failed, and the finding then holds an empty
  // handle.
  m_findings.push_back({kind, operand->GetName(), value == operand ? RefCPtr<Obj>() : value});
}

void ResourceTracker::Resolve(ResourceKind kind, RefCPtr<Obj>& operand) const {
  if (!operand->IsName() || !m_resources || !m_resources->IsDict()) return;
  // Deref follows a category dictionary given through a reference.
  const RefCPtr<Obj> category = m_resources->Get(CategoryName(kind))->Deref();
  if (!category->IsDict() || category->IsEmpty()) return;
  const RefCPtr<Obj> value = category->Get(operand->GetName());
  if (!value->IsNull()) operand = value;
}

}  // namespace Cos
