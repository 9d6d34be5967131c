#include "pdf/page_attributes.hpp"

#include <array>
#include <ranges>
#include <string>

namespace quirepdf::pdf {
namespace {

// The dictionaries searched for a key: the page alone, or the page and then its ancestors.
std::vector<const cos::Dictionary*> search_order(const PageStack& stack, std::string_view key) {
  std::vector<const cos::Dictionary*> order;
  if (stack.empty()) return order;
  if (!is_inheritable_page_key(key)) return {&stack.back()};
  for (const cos::Dictionary& node : std::views::reverse(stack)) order.push_back(&node);
  return order;
}

}  // namespace

bool is_inheritable_page_key(std::string_view key) {
  static constexpr std::array<std::string_view, 4> kInheritable{"Resources", "MediaBox", "CropBox",
                                                                "Rotate"};
  return std::ranges::find(kInheritable, key) != kInheritable.end();
}

platform::Result<cos::Object> lookup_page_key(cos::Document& document, const PageStack& stack,
                                              std::string_view key) {
  for (const cos::Dictionary* node : search_order(stack, key))
    if (node->contains(key)) return cos::lookup<cos::Object>(document, *node, {key});
  return cos::Object::null();
}

double page_rotation(cos::Document& document, const PageStack& stack) {
  for (const cos::Dictionary* node : search_order(stack, "Rotate")) {
    if (!node->contains("Rotate")) continue;
    auto rotation = cos::lookup<double>(document, *node, {"Rotate"});
    return rotation ? *rotation : 0.0;
  }
  return 0.0;
}

namespace detail {

cos::MutateOptions copy_down_inherited(cos::Document& document, PageStack& stack,
                                       std::string_view key, cos::MutateOptions options) {
  cos::Dictionary& page = stack.back();
  if (page.contains(key) || !is_inheritable_page_key(key)) return options;

  for (auto node = stack.rbegin() + 1; node != stack.rend(); ++node) {
    const cos::Object* value = node->get(key);
    if (value == nullptr || value->is_null()) continue;
    if (value->as_ref()) {
      page.insert(cos::Name(key), *value);
    } else if (options.make_indirect) {
      const std::uint32_t number = document.add_object(*value);
      page.insert(cos::Name(key), cos::Object(cos::Id{number, 0}));
      // The new object must still take the change that follows.
      options.keep_first = false;
    } else {
      page.insert(cos::Name(key), *value);
    }
    break;
  }
  return options;
}

}  // namespace detail

}  // namespace quirepdf::pdf
