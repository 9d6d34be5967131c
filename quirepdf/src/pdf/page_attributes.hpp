#pragma once
// Page attributes, including the four a page may inherit from its ancestors in the page tree:
// Resources, MediaBox, CropBox and Rotate.
#include <string_view>

#include "cos/document.hpp"
#include "cos/mutate.hpp"
#include "cos/mutate_options.hpp"
#include "cos/path_lookup.hpp"
#include "pdf/page_tree.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

bool is_inheritable_page_key(std::string_view key);

// The page's value for the key (a reference stays a reference), taken from the nearest
// ancestor for an inheritable key; null when no searched dictionary has the key.
platform::Result<cos::Object> lookup_page_key(cos::Document& document, const PageStack& stack,
                                              std::string_view key);

// The page's /Rotate as readers take it: 0, 90, 180 or 270 degrees clockwise. Absent, not a
// number, or not a multiple of 90 (45, or 2^53+1 read as a double) is 0. An unusable value in
// the page does not fall back to an ancestor's.
double page_rotation(cos::Document& document, const PageStack& stack);

// The size of the page's default user space unit in points: its own /UserUnit when that is a
// positive finite number, else 1. Sizes asked in points are divided by it.
double page_user_unit(cos::Document& document, const PageStack& stack);

namespace detail {
// Gives the page its own entry for an inherited key before the page's copy is changed; returns
// the options for the mutation that follows.
cos::MutateOptions copy_down_inherited(cos::Document& document, PageStack& stack,
                                       std::string_view key, cos::MutateOptions options);
}  // namespace detail

// Changes an attribute of the page (the stack's last entry) along `path`; an inherited value
// is first copied into the page, so the change applies to this page only.
template <class F>
auto mutate_page_attribute(cos::Document& document, PageStack& stack, const cos::ObjectPath& path,
                           cos::MutateOptions options, F&& action) {
  const cos::MutateOptions adjusted =
      path.empty() ? options
                   : detail::copy_down_inherited(document, stack, path.keys().front(), options);
  return cos::mutate_dict(document, stack.back(), path, adjusted, std::forward<F>(action));
}

}  // namespace quirepdf::pdf
