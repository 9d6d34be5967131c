#include "cos/object_cache.hpp"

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

void ObjectCache::commit() {
  for (auto& [number, entry] : changed_) clean_.insert_or_assign(number, std::move(entry));
  changed_.clear();
}

std::vector<std::pair<Object, Id>> ObjectCache::take_changed_streams() {
  std::vector<std::pair<Object, Id>> streams;
  for (auto it = changed_.begin(); it != changed_.end();) {
    if (it->second.object.as_stream() == nullptr) {
      ++it;
      continue;
    }
    streams.emplace_back(std::move(it->second.object), Id{it->first, it->second.generation});
    it = changed_.erase(it);
  }
  return streams;
}

std::vector<std::pair<Object, Id>> ObjectCache::take_changed() {
  std::vector<std::pair<Object, Id>> all;
  all.reserve(changed_.size());
  for (auto& [number, entry] : changed_)
    all.emplace_back(std::move(entry.object), Id{number, entry.generation});
  changed_.clear();
  return all;
}

}  // namespace quirepdf::cos
