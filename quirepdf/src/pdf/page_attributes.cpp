#include "pdf/page_attributes.hpp"

#include <array>
#include <ranges>
#include <string>

namespace quirepdf::pdf {
namespace {

// The nearest dictionary that has the key: the page alone, or the page and then its ancestors.
// Called for every page, so it allocates nothing.
const cos::Dictionary* holder_of(const PageStack& stack, std::string_view key) {
  if (stack.empty()) return nullptr;
  if (!is_inheritable_page_key(key)) return stack.back().contains(key) ? &stack.back() : nullptr;
  for (const cos::Dictionary& node : std::views::reverse(stack))
    if (node.contains(key)) return &node;
  return nullptr;
}

}  // namespace

bool is_inheritable_page_key(std::string_view key) {
  static constexpr std::array<std::string_view, 4> kInheritable{"Resources", "MediaBox", "CropBox",
                                                                "Rotate"};
  return std::ranges::find(kInheritable, key) != kInheritable.end();
}

platform::Result<cos::Object> lookup_page_key(cos::Document& document, const PageStack& stack,
                                              std::string_view key) {
  if (const cos::Dictionary* node = holder_of(stack, key))
    return cos::lookup<cos::Object>(document, *node, {key});
  return cos::Object::null();
}

double page_rotation(cos::Document& document, const PageStack& stack) {
  const cos::Dictionary* node = holder_of(stack, "Rotate");
  if (node == nullptr) return 0.0;
  auto rotation = cos::lookup<double>(document, *node, {"Rotate"});
  return rotation ? *rotation : 0.0;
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
