#pragma once
// Changing values in place along a key path: walk from a value, a dictionary or the trailer,
// create what is missing when asked, hand the value at the end to an action, and store every
// object reached through a reference back into the document.
#include <functional>
#include <span>
#include <string>
#include <type_traits>

#include "cos/document.hpp"
#include "cos/mutate_options.hpp"
#include "cos/path_lookup.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// The core of every mutation: the action sees the document and the value at the end.
using MutateAction = std::function<platform::Result<void>(Document&, Object&)>;

namespace detail {
platform::Result<void> mutate_value(Document& document, Object& value, const ObjectPath& path,
                                    MutateOptions options, const MutateAction& action);
platform::Result<void> mutate_dictionary(Document& document, Dictionary& dictionary,
                                         const ObjectPath& path, MutateOptions options,
                                         const MutateAction& action);
platform::Result<void> mutate_trailer(Document& document, const ObjectPath& path,
                                      MutateOptions options, const MutateAction& action);
platform::Result<void> mutate_elements(Document& document, Array& array, MutateOptions options,
                                       const MutateAction& action);

// The value type R of an action returning platform::Result<R>.
template <class F>
using ActionValue = typename std::invoke_result_t<F&, Document&, Object&>::value_type;

// Runs `walk` with a core action that keeps the caller's action's result; the result is the
// type's default when the walk ends without calling the action.
template <class F, class Walk>
platform::Result<ActionValue<F>> run_with_result(F& action, Walk&& walk) {
  using R = ActionValue<F>;
  if constexpr (std::is_void_v<R>) {
    return walk(MutateAction([&](Document& d, Object& v) { return action(d, v); }));
  } else {
    R result{};
    auto walked = walk(MutateAction([&](Document& d, Object& v) -> platform::Result<void> {
      auto produced = action(d, v);
      if (!produced) return std::unexpected(std::move(produced.error()));
      result = std::move(*produced);
      return {};
    }));
    if (!walked) return std::unexpected(std::move(walked.error()));
    return result;
  }
}
}  // namespace detail

// Walks `path` (may be empty) from `value`.
template <class F>
platform::Result<detail::ActionValue<F>> mutate(Document& document, Object& value,
                                                const ObjectPath& path, MutateOptions options,
                                                F&& action) {
  return detail::run_with_result(action, [&](const MutateAction& core) {
    return detail::mutate_value(document, value, path, options, core);
  });
}

// Walks `path` (at least one key) from `dictionary`.
template <class F>
platform::Result<detail::ActionValue<F>> mutate_dict(Document& document, Dictionary& dictionary,
                                                     const ObjectPath& path, MutateOptions options,
                                                     F&& action) {
  return detail::run_with_result(action, [&](const MutateAction& core) {
    return detail::mutate_dictionary(document, dictionary, path, options, core);
  });
}

// Calls the action on every element; referenced elements are loaded and stored back.
template <class F>
platform::Result<void> mutate_each(Document& document, Array& array, MutateOptions options,
                                   F&& action) {
  return detail::run_with_result(action, [&](const MutateAction& core) {
    return detail::mutate_elements(document, array, options, core);
  });
}

template <class F>
auto Document::mutate_trailer(const ObjectPath& path, MutateOptions options, F&& action) {
  return detail::run_with_result(action, [&](const MutateAction& core) {
    return detail::mutate_trailer(*this, path, options, core);
  });
}

}  // namespace quirepdf::cos
