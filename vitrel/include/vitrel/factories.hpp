#pragma once
// New direct objects of a document, with their token text made from the value.
#include <cstdint>
#include <string_view>

#include "vitrel/obj.hpp"

namespace Cos {

RefCPtr<Obj> NewNull(const RefCPtr<Doc>& doc);
RefCPtr<Obj> NewArray(const RefCPtr<Doc>& doc);
RefCPtr<Obj> NewDict(const RefCPtr<Doc>& doc);
RefCPtr<Obj> NewName(const RefCPtr<Doc>& doc, std::string_view bytes);
RefCPtr<Obj> NewNumber(const RefCPtr<Doc>& doc, std::int32_t value);
// A number with WriteReal's text, for values that need not be whole.
RefCPtr<Obj> NewReal(const RefCPtr<Doc>& doc, double value);
RefCPtr<Obj> NewString(const RefCPtr<Doc>& doc, std::string_view bytes);

}  // namespace Cos
