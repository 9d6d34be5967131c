/*
 * Creates new heap objects of each basic kind inside RefCPtr handles. Literal kinds get both their
 * value and their token text, formatted once here through the cosconv writers and marked as not
 * stale.
 */
#include "vitrel/factories.hpp"

#include <sstream>

#include "vitrel/array.hpp"
#include "vitrel/cosconv.hpp"
#include "vitrel/dict.hpp"
#include "vitrel/literal.hpp"

namespace Cos {

RefCPtr<Obj> NewNull(const RefCPtr<Doc>& doc) { return RefCPtr<Obj>(new Null(doc)); }
RefCPtr<Obj> NewArray(const RefCPtr<Doc>& doc) { return RefCPtr<Obj>(new Array(doc)); }
RefCPtr<Obj> NewDict(const RefCPtr<Doc>& doc) { return RefCPtr<Obj>(new DictBase(doc)); }

// Keeps the raw bytes as the value and the escaped form as the text, for example "A B" with text
// "/A#20B".
RefCPtr<Obj> NewName(const RefCPtr<Doc>& doc, std::string_view bytes) {
  std::string text;
  NameToText(bytes, text);
  return RefCPtr<Obj>(new Name(doc, std::string(bytes), std::move(text)));
}

// The int32 is stored as a double. Its text comes from WriteInteger, for example -5 gives "-5".
RefCPtr<Obj> NewNumber(const RefCPtr<Doc>& doc, std::int32_t value) {
  std::ostringstream text;
  WriteInteger(value, text);
  return RefCPtr<Obj>(new Number(doc, value, std::move(text).str()));
}

// The value keeps the exact double while the text follows FormatReal. A NaN therefore reads back
// as NaN but is written as "0".
RefCPtr<Obj> NewReal(const RefCPtr<Doc>& doc, double value) {
  std::ostringstream text;
  WriteReal(value, text);
  return RefCPtr<Obj>(new Number(doc, value, std::move(text).str()));
}

RefCPtr<Obj> NewString(const RefCPtr<Doc>& doc, std::string_view bytes) {
  std::ostringstream text;
  WriteString(bytes, text);
  return RefCPtr<Obj>(new String(doc, std::string(bytes), std::move(text).str()));
}

}  // namespace Cos
