#pragma once
// Reading a value nested in dictionaries by a list of keys, following references through an
// ObjectResolver, and converting it to the type the caller wants.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// A list of dictionary keys: name bytes without the slash and without "#" escapes.
class ObjectPath {
 public:
  ObjectPath(std::initializer_list<std::string_view> keys) : keys_(keys.begin(), keys.end()) {}
  explicit ObjectPath(std::vector<std::string> keys) : keys_(std::move(keys)) {}

  const std::vector<std::string>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }
  // "/Root/Pages/Count": each key after a slash, each byte as the character with that code.
  std::string display() const;

 private:
  std::vector<std::string> keys_;
};

// The value at the end of `path` (at least one key) below `start`, converted to T:
//   Object          the value itself; a reference in the last place stays unresolved
//   std::uint32_t   a number, truncated and clamped ("u32")
//   std::uint64_t   a number, truncated and clamped ("u64")
//   double          a number ("f64")
//   std::string     a string's bytes as UTF-8, invalid sequences replaced
//   Dictionary      a dictionary (not a stream)
//   Array           an array
// A missing key or a non-container on the way gives null. A value of the wrong kind fails with
// PdfError::TypeMismatch; errors of the resolver pass through unchanged.
template <class T>
platform::Result<T> lookup(ObjectResolver& resolver, const Dictionary& start,
                           const ObjectPath& path);

extern template platform::Result<Object> lookup(ObjectResolver&, const Dictionary&,
                                                const ObjectPath&);
extern template platform::Result<std::uint32_t> lookup(ObjectResolver&, const Dictionary&,
                                                       const ObjectPath&);
extern template platform::Result<std::uint64_t> lookup(ObjectResolver&, const Dictionary&,
                                                       const ObjectPath&);
extern template platform::Result<double> lookup(ObjectResolver&, const Dictionary&,
                                                const ObjectPath&);
extern template platform::Result<std::string> lookup(ObjectResolver&, const Dictionary&,
                                                     const ObjectPath&);
extern template platform::Result<Dictionary> lookup(ObjectResolver&, const Dictionary&,
                                                    const ObjectPath&);
extern template platform::Result<Array> lookup(ObjectResolver&, const Dictionary&,
                                               const ObjectPath&);

}  // namespace quirepdf::cos
