// Compaction of the objects added since loading, before they are saved.
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "cos/document.hpp"

namespace quirepdf::cos {
namespace {

constexpr int kMaxPasses = 3;

// The new numbers of the new objects, one slot for each number from the first new one: a map
// would cost some fifty bytes an object where a stamp adds an object for every page.
class Renumbering {
 public:
  Renumbering(std::uint32_t first, std::uint32_t end) : first_(first), slots_(end - first) {}

  void set(Id from, Id to) {
    slots_.at(from.index - first_) = Slot{to.index, from.generation, to.generation, true};
  }
  std::optional<Id> find(Id from) const {
    if (from.index < first_ || from.index - first_ >= slots_.size()) return std::nullopt;
    const Slot& slot = slots_[from.index - first_];
    if (!slot.present || slot.from_generation != from.generation) return std::nullopt;
    return Id{slot.to_number, slot.to_generation};
  }

 private:
  struct Slot {
    std::uint32_t to_number = 0;
    std::uint16_t from_generation = 0;
    std::uint16_t to_generation = 0;
    bool present = false;
  };
  std::uint32_t first_;
  std::vector<Slot> slots_;
};

void rewrite_references(Object& object, const Renumbering& renumbering);

void rewrite_dictionary(Dictionary& dictionary, const Renumbering& renumbering) {
  for (auto& [key, value] : dictionary) rewrite_references(value, renumbering);
}

void rewrite_references(Object& object, const Renumbering& renumbering) {
  if (const auto id = object.as_ref()) {
    if (const auto mapped = renumbering.find(*id)) object = Object(*mapped);
  } else if (Array* array = object.as_array()) {
    for (Object& element : *array) rewrite_references(element, renumbering);
  } else if (Dictionary* dictionary = object.as_dictionary()) {
    rewrite_dictionary(*dictionary, renumbering);
  } else if (Stream* stream = object.as_stream()) {
    rewrite_dictionary(stream->dictionary, renumbering);
  }
}

// The positions of the objects in content order, equal objects in their given order. Sorting
// positions rather than the objects spares moving each object many times. The objects mostly
// come in runs already in order (a stamp's streams follow its numbers; objects numbered once
// before): the runs are found and merged, which costs a comparison or two per object where a
// sort of a million objects costs twenty, each reading two objects far apart in memory. Merging
// neighbouring runs with std::merge keeps equal objects in their given order, as a stable sort
// does.
template <class ObjectAt>
std::vector<std::uint32_t> content_order(std::size_t count, const ObjectAt& object_at) {
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const auto by_object = [&](std::uint32_t a, std::uint32_t b) {
    return object_at(a).cmp(object_at(b)) < 0;
  };
  std::vector<std::size_t> runs{0};  // where each run starts, then the end
  for (std::size_t i = 1; i < order.size(); ++i)
    if (by_object(order[i], order[i - 1])) runs.push_back(i);
  runs.push_back(order.size());
  if (runs.size() <= 2) return order;

  std::vector<std::uint32_t> merged(order.size());
  while (runs.size() > 2) {
    std::vector<std::size_t> next{0};
    for (std::size_t k = 0; k + 1 < runs.size(); k += 2) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(runs[k]);
      const auto middle = order.begin() + static_cast<std::ptrdiff_t>(runs[k + 1]);
      const auto into = merged.begin() + static_cast<std::ptrdiff_t>(runs[k]);
      if (k + 2 < runs.size()) {
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(runs[k + 2]);
        std::merge(first, middle, middle, last, into, by_object);
        next.push_back(runs[k + 2]);
      } else {
        std::copy(first, middle, into);
        next.push_back(runs[k + 1]);
      }
    }
    order.swap(merged);
    runs = std::move(next);
  }
  return order;
}

}  // namespace

// The new objects stay where they are in the cache while they are ordered and their references
// rewritten, then move to their new numbers along the cycles of the renumbering. A pass holds no
// second copy of the objects, which for a stamp of many pages would double the memory of the
// save.
void Document::compact_new_objects() {
  const std::uint32_t threshold = std::max<std::uint32_t>(saved_object_count_, 1);

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const std::vector<std::uint32_t> numbers = cache_.changed_numbers_from(threshold);
    if (numbers.empty()) return;
    const auto id_of = [&](std::size_t i) {
      return Id{numbers[i], cache_.changed_entry(numbers[i])->generation};
    };

    // New objects are never frozen: each is whole.
    const auto object_at = [&](std::size_t i) -> const Object& {
      return cache_.changed_entry(numbers[i])->object;
    };

    Renumbering renumbering(threshold, numbers.back() + 1);
    std::vector<std::uint32_t> to(numbers.size(), ObjectCache::kDropped);  // the new numbers
    std::uint32_t kept = 0;
    std::optional<std::uint32_t> last_kept;  // a position
    for (const std::uint32_t i : content_order(numbers.size(), object_at)) {
      if (last_kept && object_at(i).cmp(object_at(*last_kept)) == 0) {
        renumbering.set(id_of(i), *renumbering.find(id_of(*last_kept)));
        continue;
      }
      to[i] = threshold + kept++;
      renumbering.set(id_of(i), Id{to[i], 0});
      last_kept = i;
    }
    const std::uint32_t before = next_object_number_;
    next_object_number_ = threshold + kept;

    // Frozen objects are renumbered as they are, without reading them back.
    cache_.for_each_changed_entry([&](Id, ObjectCache::Entry& entry) {
      if (!entry.frozen) {
        rewrite_references(entry.object, renumbering);
        return;
      }
      entry.frozen->for_each_reference([&](Id& id) {
        if (const auto mapped = renumbering.find(id)) id = *mapped;
      });
    });
    cache_.renumber(numbers, to);
    // Trailer entries that name new objects follow them to their new numbers.
    Dictionary trailer = trailer_;
    rewrite_dictionary(trailer, renumbering);
    set_trailer(std::move(trailer));

    if (next_object_number_ == before) return;
  }
}

}  // namespace quirepdf::cos
