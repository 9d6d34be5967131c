/*
 * Implements the leaf object kinds null, number, string and name. Each keeps its token text for
 * writing, plus a decoded value. When built stale, the value is decoded from the text on first
 * read and cached. Compare orders objects of the same kind by value and falls back to kind order
 * otherwise. Accept always writes the stored text and clears the dirty flag.
 */
#include "vitrel/literal.hpp"

#include <ostream>

#include "vitrel/doc_writer.hpp"
#include "vitrel/token_decode.hpp"

namespace Cos {
namespace {

// A NaN on either side makes both tests false, so it compares as equal.
int three_way(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Byte-wise as unsigned, a prefix first.
int three_way(const std::string& a, const std::string& b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

// stale means the text is authoritative and the value has not been decoded yet.
Literal::Literal(RefCPtr<Doc> doc, std::string text, bool stale)
    : Obj(std::move(doc)), m_text(std::move(text)), m_stale(stale) {}

// Shows the token text, not the decoded value.
void Literal::WriteDebug(std::ostream& out) const { out << m_text; }

Null::Null(RefCPtr<Doc> doc) : Literal(std::move(doc), "null", false) {}

RefCPtr<Obj> Null::Clone(const RefCPtr<Doc>& doc) const { return RefCPtr<Obj>(new Null(doc)); }

// Dereferences first, so a reference to a null object compares equal to null.
int Null::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  return target->IsNull() ? 0 : CompareKinds(*target);
}

void Null::Accept(DocWriter& writer) {
  writer.VisitNull();
  m_dirty = false;
}

Number::Number(RefCPtr<Doc> doc, std::int32_t value, std::string text)
    : Number(std::move(doc), static_cast<double>(value), std::move(text), false) {}
Number::Number(RefCPtr<Doc> doc, double value, std::string text)
    : Number(std::move(doc), value, std::move(text), false) {}
Number::Number(RefCPtr<Doc> doc, double value, std::string text, bool stale)
    : Literal(std::move(doc), std::move(text), stale), m_value(value) {}

// Copies text, value and stale flag, so a clone decodes lazily just like the original.
RefCPtr<Obj> Number::Clone(const RefCPtr<Doc>& doc) const {
  return RefCPtr<Obj>(new Number(doc, m_value, m_text, m_stale));
}

int Number::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  auto* number = dynamic_cast<Number*>(target.Get());
  if (number == nullptr) return CompareKinds(*target);
  return three_way(GetDouble(), number->GetDouble());
}

// Goes through GetDouble, so a stale number is parsed before it is truncated.
std::int32_t Number::GetInt() { return TruncateToInt(GetDouble()); }

// Parses at most once: the result replaces m_value and clears the flag.
double Number::GetDouble() {
  if (m_stale) {
    m_value = ParseReal(m_text);
    m_stale = false;
  }
  return m_value;
}

// Writes the text fixed at construction; m_value has no effect on the output.
void Number::Accept(DocWriter& writer) {
  writer.VisitNumber(m_text);
  m_dirty = false;
}

String::String(RefCPtr<Doc> doc, std::string value, std::string text)
    : String(std::move(doc), std::move(value), std::move(text), false) {}
String::String(RefCPtr<Doc> doc, std::string value, std::string text, bool stale)
    : Literal(std::move(doc), std::move(text), stale), m_value(std::move(value)) {}

RefCPtr<Obj> String::Clone(const RefCPtr<Doc>& doc) const {
  return RefCPtr<Obj>(new String(doc, m_value, m_text, m_stale));
}

int String::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  auto* string = dynamic_cast<String*>(target.Get());
  if (string == nullptr) return CompareKinds(*target);
  return three_way(GetString(), string->GetString());
}

// Decodes once and returns a copy, so callers cannot change the cached bytes.
std::string String::GetString() {
  if (m_stale) {
    m_value = DecodeString(m_text);
    m_stale = false;
  }
  return m_value;
}

void String::Accept(DocWriter& writer) {
  writer.VisitString(m_text);
  m_dirty = false;
}

Name::Name(RefCPtr<Doc> doc, std::string value, std::string text)
    : Name(std::move(doc), std::move(value), std::move(text), false) {}
Name::Name(RefCPtr<Doc> doc, std::string value, std::string text, bool stale)
    : Literal(std::move(doc), std::move(text), stale), m_value(std::move(value)) {}

RefCPtr<Obj> Name::Clone(const RefCPtr<Doc>& doc) const {
  return RefCPtr<Obj>(new Name(doc, m_value, m_text, m_stale));
}

int Name::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  auto* name = dynamic_cast<Name*>(target.Get());
  if (name == nullptr) return CompareKinds(*target);
  return three_way(GetName(), name->GetName());
}

// Stale text is decoded with DecodeName, for example "/A#20B" back to "A B", and cached.
std::string Name::GetName() {
  if (m_stale) {
    m_value = DecodeName(m_text);
    m_stale = false;
  }
  return m_value;
}

void Name::Accept(DocWriter& writer) {
  writer.VisitName(m_text);
  m_dirty = false;
}

}  // namespace Cos
