/*
 * Implements the value types declared in object.hpp: sorted lookup and editing for Dictionary,
 * checked numeric access for Array, and equality, a total order and debug text for Object. Numbers
 * are compared by value across their four stored forms (double, 64-bit integer, big-integer text
 * and kept real text). Helpers rank the forms and use exact arithmetic, so that 2^63 written as
 * text and as a double compare equal. Object::cmp orders first by kind and then recurses into
 * arrays, dictionaries and streams, and Object::eq follows the same per-kind dispatch.
 */
#include "cos/object.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cos/escape_debug.hpp"
#include "cos/number_text.hpp"
#include "cos/pdf_error.hpp"
#include "cos/resolver.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kArrayTarget = "quirepdf::cos::array";

std::weak_ordering bytes_order(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? std::weak_ordering::less
               : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

// 2^63 is one past the largest int64, while -2^63 is the smallest int64 itself, so the two bounds
// below differ by one comparison operator.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The result is the order of `integer` relative to `real`. A real outside [-2^63, 2^63) lies
// beyond every int64; inside that range its whole part converts without overflow.
std::partial_ordering integer_and_real(std::int64_t integer, double real) {
  if (std::isnan(real)) return std::partial_ordering::unordered;
  if (real >= kTwoTo63) return std::partial_ordering::less;
  if (real < -kTwoTo63) return std::partial_ordering::greater;
  // Within 64 bits the whole part of a double is exact.
  const double whole = std::trunc(real);
  if (const auto whole_integer = static_cast<std::int64_t>(whole); integer != whole_integer)
    return integer <=> whole_integer;
  // The whole parts match here, so the fraction decides: integer 3 against 3.5 gives 3 <=> 3.5,
  // less; -3 against -3.5 gives -3 <=> -3.5, greater.
  return whole <=> real;
}

// A big integer lies beyond every integer of 64 bits, on the side of its sign.
std::partial_ordering big_beyond(const std::string& text) {
  return text.front() == '-' ? std::partial_ordering::less : std::partial_ordering::greater;
}

// The result is the order of the big integer relative to `real`. A finite real below 2^63 in
// magnitude, or one with a fraction, is nearer zero than any big integer, so only the big
// integer's sign matters.
std::partial_ordering big_and_real(const std::string& text, double real) {
  if (std::isnan(real)) return std::partial_ordering::unordered;
  if (std::isinf(real))
    return real > 0 ? std::partial_ordering::less : std::partial_ordering::greater;
  // A real with a fraction lies within 64 bits, nearer zero than any big integer.
  if (real != std::trunc(real) || std::fabs(real) < kTwoTo63) return big_beyond(text);
  // A whole double this large is written with all its digits, exactly.
  return compare_integer_texts(text, format_number(real));
}

// Numbers by value, exactly across their three forms; a NaN is unordered.
std::partial_ordering number_values(const Object& a, const Object& b) {
  // Forms ranked real, integer, big integer; the higher-ranked one is taken first.
  const auto rank = [](const Object& number) {
    // Rank 0 covers both doubles and kept real texts, because neither is an integer form;
    // as_number reads either one.
    return number.as_integer() ? 1 : (number.as_big_integer_text() != nullptr ? 2 : 0);
  };
  // Swapping puts the higher rank first, and `0 <=> x` flips less and greater, while an unordered
  // result stays unordered.
  if (rank(a) < rank(b)) return 0 <=> number_values(b, a);
  // With rank(a) >= rank(b), the keys are 0 real/real, 3 integer/real, 4 integer/integer, 6
  // big/real, 7 big/integer and 8 big/big (the default).
  switch (rank(a) * 3 + rank(b)) {
    case 0: return *a.as_number() <=> *b.as_number();
    case 3: return integer_and_real(*a.as_integer(), *b.as_number());
    case 4: return *a.as_integer() <=> *b.as_integer();
    case 6: return big_and_real(*a.as_big_integer_text(), *b.as_number());
    // A big integer never fits 64 bits, so it lies beyond any int64 on the side of its sign.
    case 7: return big_beyond(*a.as_big_integer_text());
    default: return compare_integer_texts(*a.as_big_integer_text(), *b.as_big_integer_text());
  }
}

// Numbers by value; NaN sorts after every other number and equal to itself, so the order
// stays total.
std::weak_ordering number_order(const Object& a, const Object& b) {
  const std::partial_ordering order = number_values(a, b);
  if (order == std::partial_ordering::less) return std::weak_ordering::less;
  if (order == std::partial_ordering::greater) return std::weak_ordering::greater;
  if (order == std::partial_ordering::equivalent) return std::weak_ordering::equivalent;
  // An unordered result arises only from a NaN, which only the real forms can hold, so as_number
  // is engaged on both sides here.
  const bool a_nan = std::isnan(*a.as_number());
  const bool b_nan = std::isnan(*b.as_number());
  if (a_nan && b_nan) return std::weak_ordering::equivalent;
  return a_nan ? std::weak_ordering::greater : std::weak_ordering::less;
}

// Entries are stored sorted by key, so they are walked pairwise, comparing key and then value. A
// dictionary that is a prefix of the other sorts first: {A 1} comes before {A 1, B 2}.
std::weak_ordering dictionary_order(const Dictionary& a, const Dictionary& b) {
  auto ia = a.begin();
  auto ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    if (auto c = ia->first.cmp(ib->first); c != 0) return c;
    if (auto c = ia->second.cmp(ib->second); c != 0) return c;
  }
  return a.size() <=> b.size();
}

}  // namespace

Array::Array(std::initializer_list<Object> items) : items_(items) {}
Array::Array(std::vector<Object> items) : items_(std::move(items)) {}

// Elements are compared with Object's operator==, so [1] equals [1.0].
bool operator==(const Array& a, const Array& b) { return a.items_ == b.items_; }

// Fails with a message naming the index and the rendered array when the index is past the end.
platform::Result<double> Array::number_at(std::size_t index, ObjectResolver& resolver) const {
  if (index >= items_.size())
    return platform::fail(platform::MessageError{
        fmt::format("array index out of bounds: {} for {}", index, display_rendered(*this))});
  const Object& element = items_[index];
  std::optional<Object> resolved;
  // Only one reference is followed. A target that is itself a reference is not a number, and it
  // fails as a type mismatch.
  if (auto id = element.as_ref()) {
    auto target = resolver.get_object(*id);
    if (!target) return std::unexpected(std::move(target.error()));
    resolved = std::move(*target);
  }
  const Object& value = resolved ? *resolved : element;
  if (auto number = value.as_number()) return *number;
  // A null element, such as a missing object, fails quietly; every other wrong kind is also
  // logged.
  if (!value.is_null()) LOG_WARN(kArrayTarget, "expected {}, found {}", "f64", value.kind_name());
  return platform::fail(PdfError::type_mismatch("f64", value.kind_name()));
}

// Going through insert keeps the entries sorted, and a repeated key keeps the last value given.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) insert(entry.first, entry.second);
}

// A binary search over the raw key bytes. It needs entries_ to stay sorted under
// compare_name_bytes, which insert preserves by placing each new key at this position.
std::vector<Dictionary::Entry>::const_iterator Dictionary::lower_bound(std::string_view key) const {
  return std::ranges::lower_bound(
      entries_, key,
      [](std::string_view a, std::string_view b) { return compare_name_bytes(a, b) < 0; },
      [](const Entry& entry) { return entry.first.as_bytes(); });
}

const Object* Dictionary::get(std::string_view key) const {
  auto it = lower_bound(key);
  return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

Object* Dictionary::get(std::string_view key) {
  return const_cast<Object*>(std::as_const(*this).get(key));
}

// The const_iterator is turned into a mutable one by its offset. An existing key keeps its stored
// Name and only swaps the value; a new key is inserted in place, which shifts the later entries.
std::optional<Object> Dictionary::insert(Name key, Object value) {
  auto at = entries_.begin() + (lower_bound(key.as_bytes()) - entries_.cbegin());
  if (at != entries_.end() && at->first == key) return std::exchange(at->second, std::move(value));
  entries_.emplace(at, std::move(key), std::move(value));
  return std::nullopt;
}

// Out of line: the entries' Object is not complete where the class is declared.
void Dictionary::reserve(std::size_t count) { entries_.reserve(count); }

// Returns the removed value, or nullopt when the key is absent, in which case nothing changes.
std::optional<Object> Dictionary::remove(std::string_view key) {
  auto found = lower_bound(key);
  if (found == entries_.end() || found->first != key) return std::nullopt;
  auto at = entries_.begin() + (found - entries_.cbegin());
  Object removed = std::move(at->second);
  entries_.erase(at);
  return removed;
}

// Because entries are kept sorted, dictionaries with the same contents compare equal whatever
// order they were filled in.
bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

// File sources sort before in-memory ones, by variant index. Past that check both sides hold the
// same alternative, so the other's accessor is non-null.
std::weak_ordering StreamSource::cmp(const StreamSource& other) const {
  if (auto c = value_.index() <=> other.value_.index(); c != 0) return c;
  if (const File* file = as_file()) return file->offset <=> other.as_file()->offset;
  return bytes_order(as_in_memory()->bytes, other.as_in_memory()->bytes);
}

std::string StreamSource::debug() const {
  if (const File* file = as_file()) return fmt::format("File({})", file->offset);
  return fmt::format("InMemory(\"{}\")", escape_debug(as_in_memory()->bytes));
}

Object::Object(cos::Stream stream) : value_(Box<cos::Stream>(std::move(stream))) {}

// Text that is not an integer text is read as a general number, and it becomes 0 when unreadable.
// "-000" parses to 0 with a leading '-', so it becomes -0.0. "99999999999999999999" does not fit
// and is kept as BigInteger text.
Object Object::integer_text(std::string_view text) {
  if (!is_integer_text(text)) return number(parse_number_text(text).value_or(0));
  if (const auto value = parse_integer_text(text)) {
    // "-0" stays a real, so that it is written back with its sign.
    if (*value == 0 && text.front() == '-') return number(-0.0);
    return integer(*value);
  }
  return Object(Value(BigInteger{Box<std::string>(std::string(text))}));
}

Object Object::real_text(double value, std::string_view text) {
  // The text is kept only when it is a plain decimal whose value the shortest form of the double
  // would change. "1.50" writes back as "1.5", the same decimal, so it stays a double.
  // "0.10000000000000000001" reads as 0.1, which writes as "0.1", a different decimal, so it is
  // kept as RealText. Texts with an exponent always become doubles.
  if (!is_decimal_text(text) || same_decimal(text, format_number(value))) return number(value);
  return Object(Value(RealText{Box<std::string>(std::string(text))}));
}

// Integers and kept texts are shown exactly. Doubles go through display_number, so NaN and
// infinities appear by name. A non-number shows as "0".
std::string display_number(const Object& number) {
  if (const auto integer = number.as_integer()) return std::to_string(*integer);
  if (const std::string* big = number.as_big_integer_text()) return *big;
  if (const std::string* real = number.as_real_text()) return *real;
  return display_number(number.as_number().value_or(0));
}

std::optional<double> Object::big_integer_value() const {
  // Digits alone always read; beyond the doubles they round to infinity.
  return parse_number_text(*as_big_integer_text()).value_or(0);
}

// The value is re-parsed from the stored text on every call; the double passed to real_text is not
// kept.
std::optional<double> Object::real_text_value() const {
  return parse_number_text(*as_real_text()).value_or(0);
}

const char* Object::kind_name() const noexcept {
  switch (kind()) {
    case Kind::Name: return "/name";
    case Kind::HexString:
    case Kind::ParensString: return "string";
    case Kind::Null: return "null";
    case Kind::True:
    case Kind::False: return "bool";
    case Kind::Number: return "number";
    case Kind::Array: return "array";
    case Kind::Ref: return "indirect reference";
    case Kind::Dictionary: return "dictionary";
    case Kind::Stream: return "stream";
  }
  // Reached only for a value outside the enumerators.
  return "null";
}

const std::string* Object::as_string_bytes() const {
  if (const auto* hex = std::get_if<HexString>(&value_)) return hex->bytes.get();
  if (const auto* parens = std::get_if<ParensString>(&value_)) return parens->s.get();
  return nullptr;
}

const cos::Stream* Object::as_stream() const {
  const auto* boxed = std::get_if<Box<cos::Stream>>(&value_);
  return boxed != nullptr ? boxed->get() : nullptr;
}

cos::Stream* Object::as_stream() {
  auto* boxed = std::get_if<Box<cos::Stream>>(&value_);
  return boxed != nullptr ? boxed->get() : nullptr;
}

bool Object::eq(const Object& other) const {
  // kind() maps all four number forms to Number, so integer 2 and real 2.0 reach number_values and
  // compare equal, while a hex and a parenthesized string with the same bytes are unequal. A NaN
  // is unequal even to itself, because its ordering is unordered.
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Name: return *as_name() == *other.as_name();
    case Kind::HexString:
    case Kind::ParensString: return *as_string_bytes() == *other.as_string_bytes();
    case Kind::Null:
    case Kind::True:
    case Kind::False: return true;
    case Kind::Number: return number_values(*this, other) == 0;
    case Kind::Array: return *as_array() == *other.as_array();
    case Kind::Ref: return *as_ref() == *other.as_ref();
    case Kind::Dictionary: return *as_dictionary() == *other.as_dictionary();
    case Kind::Stream: return *as_stream() == *other.as_stream();
  }
  return false;
}

std::weak_ordering Object::cmp(const Object& other) const {
  // Kinds sort in their enum order: names, then hex strings and parenthesized strings, down to
  // streams.
  if (auto c = kind() <=> other.kind(); c != 0) return c;
  switch (kind()) {
    case Kind::Name: return as_name()->cmp(*other.as_name());
    case Kind::HexString:
    case Kind::ParensString: return bytes_order(*as_string_bytes(), *other.as_string_bytes());
    case Kind::Null:
    case Kind::True:
    case Kind::False: return std::weak_ordering::equivalent;
    case Kind::Number: return number_order(*this, other);
    case Kind::Array: {
      const Array& a = *as_array();
      const Array& b = *other.as_array();
      // Lexicographic on elements; on a shared prefix, the shorter array sorts first.
      for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (auto c = a[i].cmp(b[i]); c != 0) return c;
      return a.size() <=> b.size();
    }
    case Kind::Ref: return *as_ref() <=> *other.as_ref();
    case Kind::Dictionary: return dictionary_order(*as_dictionary(), *other.as_dictionary());
    case Kind::Stream: {
      const cos::Stream& a = *as_stream();
      const cos::Stream& b = *other.as_stream();
      // The stream dictionary decides first, and the source only breaks ties.
      if (auto c = dictionary_order(a.dictionary, b.dictionary); c != 0) return c;
      return a.source.cmp(b.source);
    }
  }
  return std::weak_ordering::equivalent;
}

bool Object::is_compressible() const {
  switch (kind()) {
    case Kind::Ref:
    case Kind::Stream: return false;
    case Kind::Dictionary: {
      // A /Type given as a reference is not a name, so such a dictionary counts as compressible.
      const Object* type = as_dictionary()->get("Type");
      return !(type != nullptr &&
               (type->is_name("Page") || type->is_name("Pages") || type->is_name("Catalog")));
    }
    default: return true;
  }
}

std::string Object::debug() const {
  switch (kind()) {
    case Kind::Name: return fmt::format("Name({})", as_name()->debug());
    case Kind::HexString: return fmt::format("HexString(\"{}\")", escape_debug(*as_string_bytes()));
    case Kind::ParensString:
      return fmt::format("ParensString {{ s: \"{}\" }}", escape_debug(*as_string_bytes()));
    case Kind::Null: return "Null";
    case Kind::True: return "True";
    case Kind::False: return "False";
    // Numbers use display_number, so big-integer and kept real texts appear exactly as stored.
    case Kind::Number: return fmt::format("Number({})", display_number(*this));
    case Kind::Array: {
      std::string out = "Array([";
      const char* separator = "";
      for (const Object& item : *as_array()) {
        out += separator + item.debug();
        separator = ", ";
      }
      return out + "])";
    }
    case Kind::Ref: return fmt::format("Ref({})", as_ref()->debug());
    case Kind::Dictionary:
    case Kind::Stream: {
      const Dictionary& dictionary =
          kind() == Kind::Stream ? as_stream()->dictionary : *as_dictionary();
      std::string out = "{";
      const char* separator = "";
      // Entries print in their stored, sorted key order, not the order in which they were
      // inserted.
      for (const auto& [key, value] : dictionary) {
        out += fmt::format("{}{}: {}", separator, key.debug(), value.debug());
        separator = ", ";
      }
      out += "}";
      if (kind() == Kind::Dictionary) return "Dictionary(" + out + ")";
      return fmt::format("Stream(Stream {{ dictionary: {}, source: {} }})", out,
                         as_stream()->source.debug());
    }
  }
  return "Null";
}

}  // namespace quirepdf::cos
