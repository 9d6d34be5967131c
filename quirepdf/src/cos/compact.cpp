// Compaction of the objects added since loading, before they are saved.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "cos/document.hpp"

namespace quirepdf::cos {
namespace {

constexpr int kMaxPasses = 3;

using Renumbering = std::unordered_map<Id, Id>;

void rewrite_references(Object& object, const Renumbering& renumbering);

void rewrite_dictionary(Dictionary& dictionary, const Renumbering& renumbering) {
  for (auto& [key, value] : dictionary) rewrite_references(value, renumbering);
}

void rewrite_references(Object& object, const Renumbering& renumbering) {
  if (const auto id = object.as_ref()) {
    if (const auto mapped = renumbering.find(*id); mapped != renumbering.end())
      object = Object(mapped->second);
  } else if (Array* array = object.as_array()) {
    for (Object& element : *array) rewrite_references(element, renumbering);
  } else if (Dictionary* dictionary = object.as_dictionary()) {
    rewrite_dictionary(*dictionary, renumbering);
  } else if (Stream* stream = object.as_stream()) {
    rewrite_dictionary(stream->dictionary, renumbering);
  }
}

// The positions of the objects in content order, equal objects in their given order. Sorting
// positions rather than the objects spares moving each object many times.
std::vector<std::uint32_t> content_order(const std::vector<std::pair<Object, Id>>& objects) {
  std::vector<std::uint32_t> order(objects.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto by_object = [&](std::uint32_t a, std::uint32_t b) {
    return objects[a].first.cmp(objects[b].first) < 0;
  };
  // Objects often come already in order (numbered once before): checking costs one comparison
  // per object, sorting many.
  if (!std::ranges::is_sorted(order, by_object)) std::ranges::stable_sort(order, by_object);
  return order;
}

}  // namespace

void Document::compact_new_objects() {
  const std::uint32_t threshold = std::max<std::uint32_t>(saved_object_count_, 1);

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::vector<std::pair<Object, Id>> old_objects;
    std::vector<std::pair<Object, Id>> new_objects;
    for (auto& entry : cache_.take_changed())
      (entry.second.index < threshold ? old_objects : new_objects).push_back(std::move(entry));
    if (new_objects.empty()) {
      for (auto& [object, id] : old_objects) cache_.insert(id, std::move(object), true);
      return;
    }

    Renumbering renumbering(new_objects.size());
    std::vector<std::pair<Object, Id>> kept;
    for (const std::uint32_t i : content_order(new_objects)) {
      auto& [object, id] = new_objects[i];
      if (!kept.empty() && object.cmp(kept.back().first) == 0) {
        renumbering[id] = kept.back().second;
        continue;
      }
      const Id renumbered{threshold + static_cast<std::uint32_t>(kept.size()), 0};
      renumbering[id] = renumbered;
      kept.emplace_back(std::move(object), renumbered);
    }
    const std::uint32_t before = next_object_number_;
    next_object_number_ = threshold + static_cast<std::uint32_t>(kept.size());

    for (auto& [object, id] : old_objects) {
      rewrite_references(object, renumbering);
      cache_.insert(id, std::move(object), true);
    }
    for (auto& [object, id] : kept) {
      rewrite_references(object, renumbering);
      cache_.insert(id, std::move(object), true);
    }
    // Trailer entries that name new objects follow them to their new numbers.
    Dictionary trailer = trailer_;
    rewrite_dictionary(trailer, renumbering);
    set_trailer(std::move(trailer));

    if (next_object_number_ == before) return;
  }
}

}  // namespace quirepdf::cos
