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
  entry->frozen = FrozenObject::freeze(entry->object);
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
// The smaller map's entries go into the larger one, which after a stamp holds an entry for every
// page: its nodes stay where they are rather than each being searched for and placed again.
void ObjectCache::commit() {
  for (auto at = clean_.begin(); at != clean_.end();)
    at = changed_.contains(at->first) ? clean_.erase(at) : std::next(at);
  if (clean_.size() < changed_.size()) clean_.swap(changed_);
  while (!changed_.empty()) clean_.insert(changed_.extract(changed_.begin()));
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

// A renumbering puts the entries back in ascending order above every other number: the end is
// where each goes, found without a search.
void ObjectCache::put_back(Node node) {
  clean_.erase(node.key());
  if (!changed_.empty() && changed_.rbegin()->first >= node.key()) changed_.erase(node.key());
  changed_.insert(changed_.end(), std::move(node));
}

}  // namespace quirepdf::cos
