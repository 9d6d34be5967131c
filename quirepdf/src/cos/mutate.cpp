/*
 * Walks a key path through dictionaries, streams and references, then calls the action on the
 * value at the end. object_step follows references, using a ReferenceChain to end loops, while
 * dictionary_step picks the next key's entry, inserting null when create is set, and starts a
 * fresh chain. An object loaded through a reference is changed as a copy and written back with
 * update_object only when the steps beneath it succeed. The detail functions start the walk from a
 * value, a dictionary, the trailer or each element of an array.
 */
#include "cos/mutate.hpp"

#include "cos/reference_chain.hpp"
#include "platform/log.hpp"
#include "render.hpp"
#include "stop_program.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::path";
using Keys = std::span<const std::string>;

struct Walk {
  Document& document;
  MutateOptions options;
  const MutateAction& action;
};

platform::Result<void> dictionary_step(Walk& walk, Dictionary& dictionary, Keys keys);

// `chain` holds the references followed since the last key, so that a loop among them ends.
platform::Result<void> object_step(Walk& walk, Object& value, Keys keys, ReferenceChain& chain) {
  // Object 0 heads the free list and is never an object: a reference to it is taken as absent,
  // and what the walk makes goes where the reference was, never into object 0.
  if (const auto id = value.as_ref(); id && id->index == 0) value = Object::null();
  if (const auto id = value.as_ref()) {
    // follow fails for a reference already followed since the last key, which ends a loop of
    // references.
    if (auto followed = chain.follow(*id); !followed) return followed;
    auto loaded = walk.document.get_object(*id);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    Object copy = std::move(*loaded);
    if (auto stepped = object_step(walk, copy, keys, chain); !stepped) return stepped;
    // When the loaded object is itself a reference, the object at the end of the chain was stored
    // by the recursion: if object 5 holds 7 0 R, object 7 is written and the entry comes to name 7
    // 0 R.
    if (copy.as_ref()) {
      value = std::move(copy);  // the referring entry now names another object
    } else {
      walk.document.update_object(id->index, id->generation, std::move(copy), walk.options);
    }
    return {};
  }
  // With no keys left the action gets the value itself; for a loaded object that is the copy
  // written back afterwards.
  if (keys.empty()) return walk.action(walk.document, value);
  if (Dictionary* dictionary = value.as_dictionary())
    return dictionary_step(walk, *dictionary, keys);
  if (Stream* stream = value.as_stream()) return dictionary_step(walk, stream->dictionary, keys);
  // A value that is neither a dictionary nor a stream, such as a number or null, is replaced only
  // with create; otherwise the walk ends without calling the action.
  if (!walk.options.create) return {};

  Dictionary created;
  std::optional<std::uint32_t> number;
  if (walk.options.make_indirect) number = walk.document.reserve_object_number();
  // The new dictionary is walked first, so it already holds the rest of the path when it is
  // stored.
  if (auto stepped = dictionary_step(walk, created, keys); !stepped) return stepped;
  if (number) {
    walk.document.update_object(*number, 0, Object(std::move(created)), walk.options);
    value = Object(Id{*number, 0});
  } else {
    value = Object(std::move(created));
  }
  return {};
}

platform::Result<void> dictionary_step(Walk& walk, Dictionary& dictionary, Keys keys) {
  Object* found = dictionary.get(keys.front());
  if (found == nullptr) {
    if (!walk.options.create) return {};
    // The inserted null is then replaced by a created dictionary, or handed to the action when
    // this was the last key.
    dictionary.insert(Name(keys.front()), Object::null());
    found = dictionary.get(keys.front());
  }
  // Each key starts a fresh chain, so reaching one object through different keys does not count as
  // a loop.
  ReferenceChain chain;
  return object_step(walk, *found, keys.subspan(1), chain);
}

void require_keys(const ObjectPath& path) {
  // An empty path is treated as an error of the program, not of the document.
  if (path.empty()) stop_program("A dictionary mutation needs at least one key.");
}

}  // namespace

namespace detail {

platform::Result<void> mutate_value(Document& document, Object& value, const ObjectPath& path,
                                    MutateOptions options, const MutateAction& action) {
  LOG_TRACE(kTarget, "mutating {}", path.display());
  Walk walk{document, options, action};
  ReferenceChain chain;
  return object_step(walk, value, path.keys(), chain);
}

platform::Result<void> mutate_dictionary(Document& document, Dictionary& dictionary,
                                         const ObjectPath& path, MutateOptions options,
                                         const MutateAction& action) {
  require_keys(path);
  LOG_TRACE(kTarget, "mutating {}", path.display());
  Walk walk{document, options, action};
  return dictionary_step(walk, dictionary, path.keys());
}

platform::Result<void> mutate_trailer(Document& document, const ObjectPath& path,
                                      MutateOptions options, const MutateAction& action) {
  // The walk runs on a copy that is set only on success, so a failing walk leaves the trailer
  // unchanged.
  Dictionary copy = document.trailer();
  if (auto walked = mutate_dictionary(document, copy, path, options, action); !walked)
    return walked;
  document.set_trailer(std::move(copy));
  return {};
}

platform::Result<void> mutate_elements(Document& document, Array& array, MutateOptions options,
                                       const MutateAction& action) {
  LOG_TRACE(kTarget, "mutating {}", display_rendered(array));
  for (Object& element : array) {
    if (const auto id = element.as_ref(); id && id->index == 0) element = Object::null();
    const auto id = element.as_ref();
    if (!id) {
      // A direct element is changed in place in the array.
      if (auto acted = action(document, element); !acted) return acted;
      continue;
    }
    auto loaded = document.get_object(*id);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    // A referenced element is loaded, handed to the action and stored back, while the array keeps
    // the reference; a loaded object that is itself a reference is not followed further.
    if (auto acted = action(document, *loaded); !acted) return acted;
    document.update_object(id->index, id->generation, std::move(*loaded), options);
  }
  return {};
}

}  // namespace detail
}  // namespace quirepdf::cos
