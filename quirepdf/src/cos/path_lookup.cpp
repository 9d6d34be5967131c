/*
 * Looks up a value nested below a dictionary by a list of keys and converts it to the type the
 * caller asks for. lookup hands the walk to find_value, which reads the borrowed start dictionary
 * and the direct dictionaries or stream dictionaries below it. When find_value meets a reference
 * before the last key, it loads the target through the resolver and passes the owned object to
 * walk_owned, which moves each next value out of its container. Wanted<T> supplies each type's
 * conversion, its name for messages, and whether a reference at the last key is kept unresolved. A
 * missing key or a dead end yields an empty Object() instead of an error, and the conversion then
 * decides the outcome.
 */
#include "cos/path_lookup.hpp"

#include <span>

#include "cos/byte_text.hpp"
#include "cos/convert.hpp"
#include "cos/reference_chain.hpp"
#include "platform/log.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

// Log target shared by every message of this file.
constexpr const char* kTarget = "quirepdf::cos::path";

using Keys = std::span<const std::string>;

// What each wanted type accepts, and the text that names it in messages.
template <class T>
struct Wanted;

// The only type that keeps a reference at the last key, so convert returns its input unchanged and
// kText never reaches a message.
template <>
struct Wanted<Object> {
  static constexpr bool kKeepsReference = true;
  static constexpr const char* kText = "";  // never used: the value itself always converts
  static std::expected<Object, PdfError> convert(Object value) { return value; }
};
template <>
struct Wanted<std::uint32_t> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "u32";
  static std::expected<std::uint32_t, PdfError> convert(Object value) {
    return object_to_u32(std::move(value));
  }
};
template <>
struct Wanted<std::uint64_t> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "u64";
  static std::expected<std::uint64_t, PdfError> convert(Object value) {
    return object_to_u64(std::move(value));
  }
};
template <>
struct Wanted<double> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "f64";
  // Takes a const reference: lookup's moved value binds to it. Whatever as_number accepts gives
  // its number, and anything else fails naming "f64" and the found kind.
  static std::expected<double, PdfError> convert(const Object& value) {
    if (auto number = value.as_number()) return *number;
    return std::unexpected(PdfError::type_mismatch(kText, value.kind_name()));
  }
};
template <>
struct Wanted<std::string> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "std::string";
  static std::expected<std::string, PdfError> convert(Object value) {
    return object_into_string(std::move(value));
  }
};
template <>
struct Wanted<Dictionary> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "quirepdf::cos::dictionary::Dictionary";
  static std::expected<Dictionary, PdfError> convert(Object value) {
    return object_to_dictionary(std::move(value));
  }
};
template <>
struct Wanted<Array> {
  static constexpr bool kKeepsReference = false;
  static constexpr const char* kText = "quirepdf::cos::array::Array";
  static std::expected<Array, PdfError> convert(Object value) {
    return object_to_array(std::move(value));
  }
};

// Wraps the key in a Name so that messages render it the way a name is rendered.
std::string key_text(const std::string& key) { return display_rendered(Name(key)); }

// Used when a key is absent from a dictionary that was reached.
void log_not_found(const std::string& key, const Dictionary& container) {
  LOG_DEBUG(kTarget, "failed to find {} in {}", key_text(key), display_rendered(container));
}
// Used when keys remain but the value reached is neither a dictionary nor a stream.
void log_not_found(const std::string& key, const Object& container) {
  LOG_DEBUG(kTarget, "failed to find {} in {}", key_text(key), display_rendered(container));
}

// The dictionary to search for the next key: a dictionary's own, or a stream's.
Dictionary* container_of(Object& value) {
  // A stream is searched through its dictionary, so a path may end on a key such as /Length of a
  // stream.
  if (Dictionary* dictionary = value.as_dictionary()) return dictionary;
  if (Stream* stream = value.as_stream()) return &stream->dictionary;
  return nullptr;
}
// Const overload for find_value, which must not change the borrowed start.
const Dictionary* container_of(const Object& value) {
  if (const Dictionary* dictionary = value.as_dictionary()) return dictionary;
  if (const Stream* stream = value.as_stream()) return &stream->dictionary;
  return nullptr;
}

// Walks a value that had to be loaded (and so is owned) along the remaining keys. A reference
// in the middle is followed link by link; `chain` holds the links followed since the last key.
platform::Result<Object> walk_owned(ObjectResolver& resolver, Object current, Keys keys,
                                    bool keep_reference, ReferenceChain chain) {
  while (true) {
    if (keys.empty()) {
      // With keep_reference, the reference is returned as is. Otherwise the resolver resolves the
      // final value.
      if (keep_reference && current.as_ref()) return current;
      return resolver.resolve(std::move(current));
    }
    if (auto id = current.as_ref()) {
      // Each reference passes through the chain first, and its error, if it has one, ends the
      // lookup.
      if (auto followed = chain.follow(*id); !followed)
        return platform::fail(std::move(followed.error()));
      auto target = resolver.get_object(*id);
      if (!target) return platform::fail(std::move(target.error()));
      // The loaded target is looped over again, because it may itself be another reference.
      current = std::move(*target);
      continue;
    }
    Dictionary* dictionary = container_of(current);
    if (dictionary == nullptr) {
      log_not_found(keys.front(), current);
      return Object();
    }
    // current is owned, so the next value is moved out instead of copied. The rest of the
    // dictionary is dropped when current is reassigned.
    std::optional<Object> next = dictionary->remove(keys.front());
    if (!next) {
      log_not_found(keys.front(), *dictionary);
      return Object();
    }
    current = std::move(*next);
    keys = keys.subspan(1);
    // The chain restarts after every key, so it counts only the links followed between two keys.
    chain = ReferenceChain();
  }
}

// Walks the borrowed start dictionary and the direct dictionaries below it without copying;
// the first reference on the way continues in walk_owned.
platform::Result<Object> find_value(ObjectResolver& resolver, const Dictionary& start, Keys keys,
                                    bool keep_reference) {
  const Dictionary* dictionary = &start;
  while (true) {
    // keys is never empty here: lookup refuses an empty path, and the loop returns as soon as the
    // last key is consumed.
    const std::string& key = keys.front();
    const Object* value = dictionary->get(key);
    if (value == nullptr) {
      log_not_found(key, *dictionary);
      return Object();
    }
    keys = keys.subspan(1);
    // Last key: a reference is kept only if the type asks for it. Otherwise resolve_borrowed
    // resolves the value without taking it from the borrowed dictionary.
    if (keys.empty()) {
      if (keep_reference && value->as_ref()) return *value;
      auto resolved = resolver.resolve_borrowed(*value);
      if (!resolved) return platform::fail(std::move(resolved.error()));
      return resolved->get();
    }
    // A direct dictionary or stream dictionary is descended into by pointer, with nothing loaded.
    if (const Dictionary* inner = container_of(*value)) {
      dictionary = inner;
      continue;
    }
    // For a path such as Root, Pages, Count from a trailer, where Root is a reference, the catalog
    // is loaded here and walk_owned continues with Pages and Count.
    if (auto id = value->as_ref()) {
      ReferenceChain chain;
      if (auto followed = chain.follow(*id); !followed)
        return platform::fail(std::move(followed.error()));
      auto target = resolver.get_object(*id);
      if (!target) return platform::fail(std::move(target.error()));
      return walk_owned(resolver, std::move(*target), keys, keep_reference, std::move(chain));
    }
    // For example, an integer where keys still remain: the lookup gives an empty Object().
    log_not_found(keys.front(), *value);
    return Object();
  }
}

}  // namespace

std::string ObjectPath::display() const {
  std::string text;
  // Keys Root and Pages give "/Root/Pages", each key's bytes shown through byte_text.
  for (const std::string& key : keys_) text += "/" + byte_text(key);
  return text;
}

template <class T>
platform::Result<T> lookup(ObjectResolver& resolver, const Dictionary& start,
                           const ObjectPath& path) {
  // find_value reads the first key without checking for one, so an empty path stops the program
  // here.
  if (path.empty()) stop_program("lookup needs a path of at least one key");
  LOG_TRACE(kTarget, "looking up {}", path.display());
  auto found = find_value(resolver, start, path.keys(), Wanted<T>::kKeepsReference);
  if (!found) return platform::fail(std::move(found.error()));
  // The kind is taken before the value is moved into convert, so the failure can still name it.
  const char* kind = found->kind_name();
  auto converted = Wanted<T>::convert(std::move(*found));
  if (converted) return std::move(*converted);
  // A null result, which is also what a missing key or a dead end produces, fails without a
  // warning. Those cases were already logged at debug level.
  if (std::string_view(kind) != "null")
    LOG_WARN(kTarget, "expected {}, found {}", Wanted<T>::kText, kind);
  return platform::fail(PdfError::type_mismatch(Wanted<T>::kText, kind));
}

// Only these seven types are instantiated, and they match the extern declarations. Wanted is
// defined for no other T.
template platform::Result<Object> lookup(ObjectResolver&, const Dictionary&, const ObjectPath&);
template platform::Result<std::uint32_t> lookup(ObjectResolver&, const Dictionary&,
                                                const ObjectPath&);
template platform::Result<std::uint64_t> lookup(ObjectResolver&, const Dictionary&,
                                                const ObjectPath&);
template platform::Result<double> lookup(ObjectResolver&, const Dictionary&, const ObjectPath&);
template platform::Result<std::string> lookup(ObjectResolver&, const Dictionary&,
                                              const ObjectPath&);
template platform::Result<Dictionary> lookup(ObjectResolver&, const Dictionary&, const ObjectPath&);
template platform::Result<Array> lookup(ObjectResolver&, const Dictionary&, const ObjectPath&);

}  // namespace quirepdf::cos
