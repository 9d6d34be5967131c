#include "cos/object_cache.hpp"

#include <iterator>

namespace quirepdf::cos {
namespace {

ObjectCache::Entry* find_in(std::map<std::uint32_t, ObjectCache::Entry>& map, Id id) {
  auto found = map.find(id.index);
  return found != map.end() && found->second.generation == id.generation ? &found->second : nullptr;
}

}  // namespace

void ObjectCache::thaw(Entry& entry) {
  if (!entry.frozen) return;
  entry.object = entry.frozen->thaw();
  entry.frozen.reset();
}

const ObjectCache::Entry* ObjectCache::find(Id id) const {
  Entry* entry = find_in(clean_, id);
  if (entry == nullptr) entry = find_in(changed_, id);
  if (entry != nullptr) thaw(*entry);
  return entry;
}

std::optional<ObjectCache::Found> ObjectCache::lookup(Id id) const {
  const Entry* entry = find_in(changed_, id);
  if (entry == nullptr) entry = find_in(clean_, id);
  if (entry == nullptr) return std::nullopt;
  if (entry->frozen) return Found{nullptr, entry->frozen.get(), entry->frozen->is_compressible()};
  return Found{&entry->object, nullptr, entry->object.is_compressible()};
}

void ObjectCache::freeze_changed(Id id) {
  Entry* entry = find_in(changed_, id);
  if (entry == nullptr || entry->frozen || entry->object.as_stream() != nullptr) return;
  entry->frozen = std::make_unique<FrozenObject>(FrozenObject::freeze(entry->object));
  entry->object = Object();
}

void ObjectCache::insert(Id id, Object object, bool changed) {
  auto& into = changed ? changed_ : clean_;
  auto& other = changed ? clean_ : changed_;
  other.erase(id.index);
  into.insert_or_assign(id.index, Entry{std::move(object), id.generation});
}

void ObjectCache::erase_clean(Id id) {
  if (find_in(clean_, id) != nullptr) clean_.erase(id.index);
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
  Entry* entry = find_in(changed_, id);
  if (entry == nullptr) return nullptr;
  thaw(*entry);
  return &entry->object;
}

void ObjectCache::put_back(Node node) {
  clean_.erase(node.key());
  changed_.erase(node.key());
  changed_.insert(std::move(node));
}

}  // namespace quirepdf::cos
