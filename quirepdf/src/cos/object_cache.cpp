#include "cos/object_cache.hpp"

#include <iterator>

namespace quirepdf::cos {
namespace {

const ObjectCache::Entry* find_in(const std::map<std::uint32_t, ObjectCache::Entry>& map, Id id) {
  auto found = map.find(id.index);
  return found != map.end() && found->second.generation == id.generation ? &found->second : nullptr;
}

}  // namespace

const ObjectCache::Entry* ObjectCache::find(Id id) const {
  if (const Entry* entry = find_in(clean_, id)) return entry;
  return find_in(changed_, id);
}

std::optional<ObjectCache::Found> ObjectCache::lookup(Id id) const {
  const Entry* entry = find_in(changed_, id);
  if (entry == nullptr) entry = find_in(clean_, id);
  if (entry == nullptr) return std::nullopt;
  return Found{&entry->object, entry->object.is_compressible()};
}

void ObjectCache::insert(Id id, Object object, bool changed) {
  auto& into = changed ? changed_ : clean_;
  auto& other = changed ? clean_ : changed_;
  other.erase(id.index);
  into.insert_or_assign(id.index, Entry{std::move(object), id.generation});
}

// Each entry moves with its storage: a save of many changes allocates no second set of them.
void ObjectCache::commit() {
  while (!changed_.empty()) {
    Node node = changed_.extract(changed_.begin());
    clean_.erase(node.key());
    clean_.insert(std::move(node));
  }
}

std::vector<ObjectCache::Node> ObjectCache::take_changed_from(std::uint32_t first) {
  auto at = changed_.lower_bound(first);
  std::vector<Node> taken;
  taken.reserve(static_cast<std::size_t>(std::distance(at, changed_.end())));
  while (at != changed_.end()) taken.push_back(changed_.extract(at++));
  return taken;
}

Object* ObjectCache::changed_object(Id id) {
  const auto found = changed_.find(id.index);
  return found != changed_.end() && found->second.generation == id.generation
             ? &found->second.object
             : nullptr;
}

void ObjectCache::put_back(Node node) {
  clean_.erase(node.key());
  changed_.erase(node.key());
  changed_.insert(std::move(node));
}

}  // namespace quirepdf::cos
