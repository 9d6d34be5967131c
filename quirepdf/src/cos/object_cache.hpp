#pragma once
// The document's loaded objects (clean) and its changes since loading or the last save
// (changed), in one table indexed by object number: a number is clean, changed or empty.
// Numbers are dense in a PDF file, and a stamp holds two changed objects for every page: a slot
// found by its number costs one or two cache misses and no allocation, where a tree of entries
// cost two allocations a page and a score of misses for each search.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "cos/frozen_object.hpp"
#include "cos/object.hpp"

namespace quirepdf::cos {

class ObjectCache {
 public:
  enum class State : std::uint8_t { Empty, Clean, Changed };
  // An entry holds its object either as an object or, once frozen, as its bytes (`object` is
  // then null). Every way in but the writer's and the renumbering's thaws it first.
  struct Entry {
    Object object;
    std::uint16_t generation = 0;
    State state = State::Empty;
    std::unique_ptr<FrozenObject> frozen = nullptr;
  };
  // For the writer: the object, or its bytes when frozen.
  struct Found {
    const Object* object;
    const FrozenObject* frozen;
    bool compressible;
  };
  // A number in a list for `renumber` whose entry goes away.
  static constexpr std::uint32_t kDropped = 0xFFFFFFFF;

  ObjectCache() = default;
  ObjectCache(ObjectCache&&) noexcept = default;
  ObjectCache& operator=(ObjectCache&&) noexcept = default;
  ~ObjectCache() = default;

  // Number and generation must match; clean or changed.
  const Entry* find(Id id) const;
  // For the writer: changed or clean, frozen or not.
  std::optional<Found> lookup(Id id) const;
  // Keeps a changed object as its bytes (not a stream: the writer copies streams' data apart).
  void freeze_changed(Id id);
  // Stores the entry as clean or changed, in place of whatever the number held.
  void insert(Id id, Object object, bool changed);
  // Removes a clean entry of that number and generation; a changed one stays.
  void erase_clean(Id id);
  // Every change becomes clean.
  void commit();
  // The numbers of the changed entries from number `first` on, ascending.
  std::vector<std::uint32_t> changed_numbers_from(std::uint32_t first) const;
  // Moves the changed entry of each number from[i] (ascending) to number to[i] with generation
  // 0, or drops it where to[i] is kDropped; the targets are distinct, and what a target held
  // before goes. Entries are moved along the cycles of the permutation, each once: a save that
  // renumbers an object for every page needs no second set of them.
  void renumber(std::span<const std::uint32_t> from, std::span<const std::uint32_t> to);
  // The changed objects where they are, ascending by number.
  template <class Visit>
  void for_each_changed(Visit&& visit) {
    for_each_changed_entry([&](Id id, Entry& entry) {
      thaw(entry);
      visit(id, entry.object);
    });
  }
  // The changed entries as they are, frozen or not, ascending by number.
  template <class Visit>
  void for_each_changed_entry(Visit&& visit) {
    visit_changed(*this, visit);
  }
  template <class Visit>
  void for_each_changed_entry(Visit&& visit) const {
    visit_changed(*this, visit);
  }
  // A changed object where it is; null when the number and generation are not changed.
  Object* changed_object(Id id);
  // A changed entry as it is, frozen or not; null when the number is not changed.
  const Entry* changed_entry(std::uint32_t number) const;

  bool has_changes() const { return changed_count_ != 0; }
  bool is_changed(std::uint32_t number) const;
  bool is_clean(std::uint32_t number) const;
  std::size_t changed_count() const { return changed_count_; }
  std::size_t clean_count() const { return used_count_ - changed_count_; }

 private:
  // 256 slots of 48 bytes a chunk, 1024 chunks a block: the blocks' list of at most 8192 covers
  // every number a file may hold, and a file that names one huge number costs a block and a
  // chunk.
  static constexpr std::uint32_t kChunkShift = 8;
  static constexpr std::uint32_t kChunkSlots = 1u << kChunkShift;
  static constexpr std::uint32_t kBlockShift = kChunkShift + 10;
  static constexpr std::uint32_t kChunksPerBlock = 1u << (kBlockShift - kChunkShift);
  struct Chunk {
    std::array<Entry, kChunkSlots> slots;
    std::uint32_t used = 0;  // slots not empty
    std::uint32_t changed = 0;
  };
  using Block = std::array<std::unique_ptr<Chunk>, kChunksPerBlock>;
  struct Place {
    Chunk* chunk;
    Entry* entry;
  };

  static void thaw(Entry& entry);
  // The changed entries of `cache`, ascending by number, as `Entry&` or `const Entry&`.
  template <class Cache, class Visit>
  static void visit_changed(Cache& cache, Visit& visit) {
    for (std::size_t b = 0; b < cache.blocks_.size(); ++b) {
      if (!cache.blocks_[b]) continue;
      for (std::size_t c = 0; c < kChunksPerBlock; ++c) {
        Chunk* chunk = (*cache.blocks_[b])[c].get();
        if (chunk == nullptr || chunk->changed == 0) continue;
        const auto base = static_cast<std::uint32_t>((b << kBlockShift) | (c << kChunkShift));
        for (std::uint32_t i = 0; i < kChunkSlots; ++i) {
          std::conditional_t<std::is_const_v<Cache>, const Entry&, Entry&> entry = chunk->slots[i];
          if (entry.state == State::Changed) visit(Id{base + i, entry.generation}, entry);
        }
      }
    }
  }
  // The slot of the number, or none where its chunk was never made.
  Place place(std::uint32_t number) const;
  // The slot of the number, its chunk made if need be.
  Place make_place(std::uint32_t number);
  void set_state(Place place, State state);
  // Empties the slot; a chunk left empty is kept aside for the next one needed, so that a walk
  // that loads and lets go of object after object does not allocate a chunk each time.
  void clear(std::uint32_t number);

  // A const lookup still thaws what it finds: place() reaches the slots through the chunks'
  // pointers, which constness does not reach.
  std::vector<std::unique_ptr<Block>> blocks_;
  std::unique_ptr<Chunk> spare_;  // every slot empty
  std::size_t used_count_ = 0;
  std::size_t changed_count_ = 0;
};

}  // namespace quirepdf::cos
