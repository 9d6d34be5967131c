#include "pdf/page_attributes.hpp"

#include <array>
#include <cmath>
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
  if (!rotation || !std::isfinite(*rotation) || std::fmod(*rotation, 90.0) != 0) return 0.0;
  // fmod is exact, so any multiple of 90 lands on one of the four quarter turns.
  const double turn = std::fmod(*rotation, 360.0);
  return turn < 0 ? turn + 360.0 : turn + 0.0;  // + 0.0: no -0
}

double page_user_unit(cos::Document& document, const PageStack& stack) {
  if (stack.empty() || !stack.back().contains("UserUnit")) return 1.0;
  auto unit = cos::lookup<double>(document, stack.back(), {"UserUnit"});
  if (!unit || !std::isfinite(*unit) || *unit <= 0) return 1.0;
  return *unit;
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
