#pragma once
// Object: every PDF value the library reads, the engine builds and the writer writes.
// Objects own everything inside them and copy deeply; they refer to each other only through
// references (Id).
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cos/id.hpp"
#include "cos/name.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

class Object;
class ObjectResolver;

// An owning pointer that copies its target deeply.
template <class T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_.get(); }
  T* get() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

class Array {
 public:
  Array() = default;
  Array(std::initializer_list<Object> items);
  explicit Array(std::vector<Object> items);

  using iterator = std::vector<Object>::iterator;
  using const_iterator = std::vector<Object>::const_iterator;

  void push(Object value);
  std::size_t size() const noexcept;
  bool empty() const noexcept;
  Object& operator[](std::size_t i);
  const Object& operator[](std::size_t i) const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::vector<Object>& items() noexcept { return items_; }
  const std::vector<Object>& items() const noexcept { return items_; }

  // The element at `index` as a number, following one reference through the resolver.
  platform::Result<double> number_at(std::size_t index, ObjectResolver& resolver) const;

  friend bool operator==(const Array&, const Array&);

 private:
  std::vector<Object> items_;
};

// A map from names to objects, kept in the order of Name::cmp.
class Dictionary {
 public:
  using Entry = std::pair<Name, Object>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);

  const Object* get(std::string_view key) const;
  Object* get(std::string_view key);
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  // Stores the value; returns the value it replaced, if any.
  std::optional<Object> insert(Name key, Object value);
  std::optional<Object> remove(std::string_view key);
  // Room for `count` entries, so that filling a dictionary of known size allocates once.
  void reserve(std::size_t count);

  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  const_iterator begin() const;
  const_iterator end() const;
  // Values may be changed in place; keys may not.
  iterator begin();
  iterator end();

  friend bool operator==(const Dictionary&, const Dictionary&);

 private:
  std::vector<Entry>::const_iterator lower_bound(std::string_view key) const;
  std::vector<Entry> entries_;
};

// Where a stream's bytes are: still in the document's file, or in memory (still encoded).
class StreamSource {
 public:
  struct File {
    std::uint64_t offset;  // absolute position of the first data byte
    friend bool operator==(const File&, const File&) = default;
  };
  struct InMemory {
    std::string bytes;
    friend bool operator==(const InMemory&, const InMemory&) = default;
  };

  StreamSource() : value_(InMemory{}) {}
  static StreamSource file(std::uint64_t offset) { return StreamSource(File{offset}); }
  static StreamSource in_memory(std::string bytes) {
    return StreamSource(InMemory{std::move(bytes)});
  }

  bool is_file() const noexcept { return std::holds_alternative<File>(value_); }
  const File* as_file() const { return std::get_if<File>(&value_); }
  const InMemory* as_in_memory() const { return std::get_if<InMemory>(&value_); }
  InMemory* as_in_memory() { return std::get_if<InMemory>(&value_); }

  friend bool operator==(const StreamSource&, const StreamSource&) = default;
  std::weak_ordering cmp(const StreamSource& other) const;
  std::string debug() const;

 private:
  explicit StreamSource(std::variant<File, InMemory> value) : value_(std::move(value)) {}
  std::variant<File, InMemory> value_;
};

// A stream: its dictionary and where its (still encoded) bytes are.
struct Stream {
  Dictionary dictionary;
  StreamSource source;
  friend bool operator==(const Stream&, const Stream&) = default;
};

class Object {
 public:
  enum class Kind : std::uint8_t {
    Name,
    HexString,
    ParensString,
    Null,
    True,
    False,
    Number,
    Array,
    Ref,
    Dictionary,
    Stream,
  };
  // Strings are boxed, so that they do not make every object larger: an object is 32 bytes.
  struct HexString {
    Box<std::string> bytes;
  };
  struct ParensString {
    Box<std::string> s;
  };
  struct Null {};
  struct True {};
  struct False {};
  // An integer beyond 64 bits, kept as the text it was read from: written back unchanged, it
  // means to the next reader what it meant to the last.
  struct BigInteger {
    Box<std::string> text;
  };
  // A real whose double would write back another value (more digits than a double holds),
  // kept as the text it was read from for the same reason.
  struct RealText {
    Box<std::string> text;
  };

  Object() noexcept : value_(Null{}) {}
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();
  Object(cos::Name name) : value_(std::move(name)) {}     // NOLINT(google-explicit-constructor)
  Object(HexString s) : value_(std::move(s)) {}           // NOLINT(google-explicit-constructor)
  Object(ParensString s) : value_(std::move(s)) {}        // NOLINT(google-explicit-constructor)
  Object(cos::Array array) : value_(std::move(array)) {}  // NOLINT(google-explicit-constructor)
  Object(Id id) : value_(id) {}                           // NOLINT(google-explicit-constructor)
  Object(cos::Dictionary dictionary)                      // NOLINT(google-explicit-constructor)
      : value_(std::move(dictionary)) {}
  Object(cos::Stream stream);  // NOLINT(google-explicit-constructor)

  static Object null() { return Object(); }
  static Object boolean(bool value) {
    return value ? Object(Value(True{})) : Object(Value(False{}));
  }
  // A real number: written as the shortest text that reads back as the same double.
  static Object number(double value) { return Object(Value(value)); }
  // An integer, written exactly.
  static Object integer(std::int64_t value) { return Object(Value(value)); }
  // An optional sign and a run of digits: an integer when it fits 64 bits, otherwise the
  // text itself.
  static Object integer_text(std::string_view text);
  // A real read as `text`: the value, or the text itself where the value would not write
  // back as the same decimal.
  static Object real_text(double value, std::string_view text);
  static Object hex_string(std::string bytes) {
    return HexString{Box<std::string>(std::move(bytes))};
  }
  static Object parens_string(std::string bytes) {
    return ParensString{Box<std::string>(std::move(bytes))};
  }
  static Object name(std::string_view bytes) { return cos::Name(bytes); }

  Kind kind() const noexcept {
    const std::size_t index = value_.index();
    return index < kIntegerIndex ? static_cast<Kind>(index) : Kind::Number;
  }
  // "/name", "string", "null", "bool", "number", "array", "indirect reference", ...
  const char* kind_name() const noexcept;

  bool is_null() const noexcept { return kind() == Kind::Null; }
  const cos::Name* as_name() const { return std::get_if<cos::Name>(&value_); }
  // Inline: the walks over objects (compaction, rendering, lookups) ask these of every value.
  // Any number as a double (an integer beyond 2^53 rounded to the nearest).
  std::optional<double> as_number() const {
    switch (value_.index()) {
      case kRealIndex: return *std::get_if<double>(&value_);
      case kIntegerIndex: return static_cast<double>(*std::get_if<std::int64_t>(&value_));
      case kBigIntegerIndex: return big_integer_value();
      case kRealTextIndex: return real_text_value();
      default: return std::nullopt;
    }
  }
  // A number made or read as an integer that fits 64 bits, exactly.
  std::optional<std::int64_t> as_integer() const {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&value_)) return *value;
    return std::nullopt;
  }
  // The text of an integer beyond 64 bits.
  const std::string* as_big_integer_text() const {
    const auto* big = std::get_if<BigInteger>(&value_);
    return big != nullptr ? big->text.get() : nullptr;
  }
  // The text of a real kept as written.
  const std::string* as_real_text() const {
    const auto* real = std::get_if<RealText>(&value_);
    return real != nullptr ? real->text.get() : nullptr;
  }
  std::optional<Id> as_ref() const {
    if (const Id* id = std::get_if<Id>(&value_)) return *id;
    return std::nullopt;
  }
  // The bytes of either kind of string.
  const std::string* as_string_bytes() const;
  const cos::Array* as_array() const { return std::get_if<cos::Array>(&value_); }
  cos::Array* as_array() { return std::get_if<cos::Array>(&value_); }
  const cos::Dictionary* as_dictionary() const { return std::get_if<cos::Dictionary>(&value_); }
  cos::Dictionary* as_dictionary() { return std::get_if<cos::Dictionary>(&value_); }
  const cos::Stream* as_stream() const;
  cos::Stream* as_stream();
  bool is_name(std::string_view bytes) const {
    const cos::Name* held = as_name();
    return held != nullptr && *held == bytes;
  }

  Object clone() const;
  bool eq(const Object& other) const;
  std::weak_ordering cmp(const Object& other) const;
  friend bool operator==(const Object& a, const Object& b) { return a.eq(b); }
  // Whether the object may be stored inside an object stream.
  bool is_compressible() const;
  std::string debug() const;

  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const;

 private:
  // The alternatives up to the stream are the kinds in their order; the two forms of integer
  // follow them and are numbers too.
  using Value =
      std::variant<cos::Name, HexString, ParensString, Null, True, False, double, cos::Array, Id,
                   cos::Dictionary, Box<cos::Stream>, std::int64_t, BigInteger, RealText>;
  static constexpr std::size_t kRealIndex = static_cast<std::size_t>(Kind::Number);
  static constexpr std::size_t kIntegerIndex = static_cast<std::size_t>(Kind::Stream) + 1;
  static constexpr std::size_t kBigIntegerIndex = kIntegerIndex + 1;
  static constexpr std::size_t kRealTextIndex = kBigIntegerIndex + 1;
  static_assert(std::is_same_v<std::variant_alternative_t<kRealIndex, Value>, double>);
  static_assert(std::is_same_v<std::variant_alternative_t<kIntegerIndex, Value>, std::int64_t>);
  static_assert(std::variant_size_v<Value> == kRealTextIndex + 1);
  explicit Object(Value value) : value_(std::move(value)) {}
  std::optional<double> big_integer_value() const;
  std::optional<double> real_text_value() const;
  Value value_;
};

static_assert(sizeof(Object) == 32);

// A number's text for messages: as the writer writes it, but NaN and infinities as such.
std::string display_number(const Object& number);

inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline Object Object::clone() const { return *this; }

inline void Array::push(Object value) { items_.push_back(std::move(value)); }
inline std::size_t Array::size() const noexcept { return items_.size(); }
inline bool Array::empty() const noexcept { return items_.empty(); }
inline Object& Array::operator[](std::size_t i) { return items_[i]; }
inline const Object& Array::operator[](std::size_t i) const { return items_[i]; }
inline Array::iterator Array::begin() { return items_.begin(); }
inline Array::iterator Array::end() { return items_.end(); }
inline Array::const_iterator Array::begin() const { return items_.begin(); }
inline Array::const_iterator Array::end() const { return items_.end(); }

inline std::size_t Dictionary::size() const noexcept { return entries_.size(); }
inline bool Dictionary::empty() const noexcept { return entries_.empty(); }
inline Dictionary::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return entries_.end(); }
inline Dictionary::iterator Dictionary::begin() { return entries_.begin(); }
inline Dictionary::iterator Dictionary::end() { return entries_.end(); }

template <class Visitor>
decltype(auto) Object::visit(Visitor&& visitor) const {
  return std::visit(std::forward<Visitor>(visitor), value_);
}

}  // namespace quirepdf::cos
