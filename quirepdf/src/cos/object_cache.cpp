/*
 * Maps each object number to a slot in a two-level table. The number's high bits pick a block, its
 * middle bits a chunk in that block, and its low bits a slot in that chunk. `make_place` creates
 * blocks and chunks on demand, while `place` only reads them and never allocates. Most state
 * changes go through `set_state` or `clear`, which keep the per-chunk and cache-wide used and
 * changed counts in step, so walks can skip chunks with nothing changed. Lookups match both number
 * and generation, and thaw frozen bytes before handing out an object.
 */
#include "cos/object_cache.hpp"

#include <algorithm>

namespace quirepdf::cos {

ObjectCache::Place ObjectCache::place(std::uint32_t number) const {
  // Example: number 300000 gives block 300000>>18 = 1, chunk (300000>>8)&1023 = 1171&1023 = 147,
  // and slot 300000&255 = 224.
  const std::size_t b = number >> kBlockShift;
  if (b >= blocks_.size() || !blocks_[b]) return {nullptr, nullptr};
  Chunk* chunk = (*blocks_[b])[(number >> kChunkShift) & (kChunksPerBlock - 1)].get();
  if (chunk == nullptr) return {nullptr, nullptr};
  return {chunk, &chunk->slots[number & (kChunkSlots - 1)]};
}

ObjectCache::Place ObjectCache::make_place(std::uint32_t number) {
  const std::size_t b = number >> kBlockShift;
  if (b >= blocks_.size()) blocks_.resize(b + 1);
  if (!blocks_[b]) blocks_[b] = std::make_unique<Block>();
  std::unique_ptr<Chunk>& chunk = (*blocks_[b])[(number >> kChunkShift) & (kChunksPerBlock - 1)];
  // Takes the chunk that `clear` set aside, whose slots are all empty and whose counts are zero,
  // before allocating a new one.
  if (!chunk) chunk = spare_ ? std::move(spare_) : std::make_unique<Chunk>();
  return {chunk.get(), &chunk->slots[number & (kChunkSlots - 1)]};
}

void ObjectCache::set_state(Place at, State state) {
  const State was = at.entry->state;
  if (was == state) return;
  // Callers pass only Clean or Changed. Going back to Empty is done by `clear`, which is why no
  // branch here lowers the used count.
  if (was == State::Empty) {
    ++at.chunk->used;
    ++used_count_;
  }
  if (was == State::Changed) {
    --at.chunk->changed;
    --changed_count_;
  }
  if (state == State::Changed) {
    ++at.chunk->changed;
    ++changed_count_;
  }
  at.entry->state = state;
}

void ObjectCache::clear(std::uint32_t number) {
  const Place at = place(number);
  if (at.entry == nullptr || at.entry->state == State::Empty) return;
  if (at.entry->state == State::Changed) {
    --at.chunk->changed;
    --changed_count_;
  }
  --used_count_;
  *at.entry = Entry();
  if (--at.chunk->used != 0) return;
  std::unique_ptr<Chunk>& chunk =
      (*blocks_[number >> kBlockShift])[(number >> kChunkShift) & (kChunksPerBlock - 1)];
  // Only one spare chunk is kept. When a spare already exists, the chunk is freed by the reset
  // below.
  if (!spare_) spare_ = std::move(chunk);
  chunk.reset();
}

void ObjectCache::thaw(Entry& entry) {
  if (!entry.frozen) return;
  // Rebuilds the object from its bytes, then drops the bytes so the entry holds only one form.
  entry.object = entry.frozen->thaw();
  entry.frozen.reset();
}

const ObjectCache::Entry* ObjectCache::find(Id id) const {
  // Thawing works here despite `const`, because `place` hands back a non-const `Entry*` reached
  // through the chunk pointers.
  Entry* entry = place(id.index).entry;
  if (entry == nullptr || entry->state == State::Empty || entry->generation != id.generation)
    return nullptr;
  thaw(*entry);
  return entry;
}

std::optional<ObjectCache::Found> ObjectCache::lookup(Id id) const {
  const Entry* entry = place(id.index).entry;
  if (entry == nullptr || entry->state == State::Empty || entry->generation != id.generation)
    return std::nullopt;
  // A frozen entry's `object` is a default Object, so the writer gets the bytes instead.
  if (entry->frozen) return Found{nullptr, entry->frozen.get(), entry->frozen->is_compressible()};
  return Found{&entry->object, nullptr, entry->object.is_compressible()};
}

void ObjectCache::freeze_changed(Id id) {
  Entry* entry = place(id.index).entry;
  if (entry == nullptr || entry->state != State::Changed || entry->generation != id.generation ||
      entry->frozen || entry->object.as_stream() != nullptr)
    return;
  entry->frozen = FrozenObject::freeze(entry->object);
  entry->object = Object();
}

void ObjectCache::insert(Id id, Object object, bool changed) {
  const Place at = make_place(id.index);
  at.entry->object = std::move(object);
  at.entry->generation = id.generation;
  // Drops bytes left by an earlier occupant; otherwise a later thaw would overwrite the new object
  // with them.
  at.entry->frozen.reset();
  // When a changed entry is replaced by a clean one, `set_state` lowers the changed counts. The
  // used count does not change.
  set_state(at, changed ? State::Changed : State::Clean);
}

void ObjectCache::erase_clean(Id id) {
  const Place at = place(id.index);
  if (at.entry != nullptr && at.entry->state == State::Clean &&
      at.entry->generation == id.generation)
    clear(id.index);
}

void ObjectCache::commit() {
  for (auto& block : blocks_) {
    if (!block) continue;
    for (auto& chunk : *block) {
      if (!chunk || chunk->changed == 0) continue;
      for (Entry& entry : chunk->slots)
        if (entry.state == State::Changed) entry.state = State::Clean;
      // Counts are lowered per chunk in one step. The used count stays as it is, because every
      // entry remains present.
      changed_count_ -= chunk->changed;
      chunk->changed = 0;
    }
  }
}

std::vector<std::uint32_t> ObjectCache::changed_numbers_from(std::uint32_t first) const {
  std::vector<std::uint32_t> numbers;
  // `changed_count_` is an upper bound. Entries below `first` are skipped, so the spare capacity
  // is released afterwards.
  numbers.reserve(changed_count_);
  for_each_changed_entry([&](Id id, const Entry&) {
    if (id.index >= first) numbers.push_back(id.index);
  });
  numbers.shrink_to_fit();
  return numbers;
}

void ObjectCache::renumber(std::span<const std::uint32_t> from, std::span<const std::uint32_t> to) {
  // `from` must be ascending for this binary search.
  const auto position_of = [&](std::uint32_t number) -> std::optional<std::size_t> {
    const auto found = std::ranges::lower_bound(from, number);
    if (found == from.end() || *found != number) return std::nullopt;
    return static_cast<std::size_t>(found - from.begin());
  };
  // Whether the entry first at each position has gone to its place (or away).
  std::vector<bool> done(from.size());
  // Dropped entries are cleared and marked done first, so a later cycle that targets one of their
  // numbers does not carry them on.
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (to[i] != kDropped) continue;
    clear(from[i]);
    done[i] = true;
  }
  const auto take = [&](std::uint32_t number) {
    // Moves the entry out before `clear` resets its slot; `clear` may also retire the chunk to the
    // spare.
    Entry taken = std::move(*place(number).entry);
    clear(number);
    return taken;
  };
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (done[i]) continue;
    done[i] = true;
    if (to[i] == from[i]) {
      // A number that maps to itself keeps its slot and state; only its generation is reset.
      place(from[i]).entry->generation = 0;
      continue;
    }
    // The entry carried goes to its number; one waiting there is carried on in its turn.
    Entry carried = take(from[i]);
    std::size_t at = i;
    for (;;) {
      const std::uint32_t target = to[at];
      const auto waiting = position_of(target);
      std::optional<Entry> next;
      if (waiting && !done[*waiting]) {
        done[*waiting] = true;
        next = take(target);
      }
      // Clears the target even when its entry was just taken or it never appeared in `from`, so
      // whatever it held goes and the counts drop first.
      clear(target);
      const Place fresh = make_place(target);
      *fresh.entry = std::move(carried);
      fresh.entry->generation = 0;
      // Marking the slot Empty first makes `set_state` count it as both used and changed anew,
      // since `clear` removed the counts it had before.
      fresh.entry->state = State::Empty;
      set_state(fresh, State::Changed);
      if (!next) break;
      carried = std::move(*next);
      at = *waiting;
    }
  }
}

Object* ObjectCache::changed_object(Id id) {
  Entry* entry = place(id.index).entry;
  // Unlike `changed_entry`, this requires the generation to match.
  if (entry == nullptr || entry->state != State::Changed || entry->generation != id.generation)
    return nullptr;
  thaw(*entry);
  return &entry->object;
}

const ObjectCache::Entry* ObjectCache::changed_entry(std::uint32_t number) const {
  const Entry* entry = place(number).entry;
  return entry != nullptr && entry->state == State::Changed ? entry : nullptr;
}

bool ObjectCache::is_changed(std::uint32_t number) const {
  return changed_entry(number) != nullptr;
}

// The generation is not checked.
bool ObjectCache::is_clean(std::uint32_t number) const {
  const Entry* entry = place(number).entry;
  return entry != nullptr && entry->state == State::Clean;
}

}  // namespace quirepdf::cos
