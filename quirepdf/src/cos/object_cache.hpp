#pragma once
// The document's loaded objects (clean) and its changes since loading or the last save
// (changed), both keyed by object number. A number is in at most one of the two.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cos/frozen_object.hpp"
#include "cos/object.hpp"

namespace quirepdf::cos {

class ObjectCache {
 public:
  // An entry holds its object either as an object or, once frozen, as its bytes (`object` is
  // then null). Every way in but the writer's and the renumbering's thaws it first.
  struct Entry {
    Object object;
    std::uint16_t generation;
    std::unique_ptr<FrozenObject> frozen = nullptr;
  };
  // For the writer: the object, or its bytes when frozen.
  struct Found {
    const Object* object;
    const FrozenObject* frozen;
    bool compressible;
  };

  // Number and generation must match; clean first, then changed.
  const Entry* find(Id id) const;
  // For the writer: changed first, then clean.
  std::optional<Found> lookup(Id id) const;
  // Keeps a changed object as its bytes (not a stream: the writer copies streams' data apart).
  void freeze_changed(Id id);
  // Stores the entry in one map and removes the number from the other.
  void insert(Id id, Object object, bool changed);
  // Removes a clean entry of that number and generation; a changed one stays.
  void erase_clean(Id id);
  // Every change becomes clean.
  void commit();
  // A changed entry taken out whole, its number to be changed: storing it again allocates
  // nothing, which counts when a save renumbers an object for every page.
  using Node = std::map<std::uint32_t, Entry>::node_type;
  // The changed entries from number `first` on, ascending by number.
  std::vector<Node> take_changed_from(std::uint32_t first);
  // Stores a taken entry as changed under its (new) number, as insert does.
  void put_back(Node node);
  // The changed objects where they are, ascending by number.
  template <class Visit>
  void for_each_changed(Visit&& visit) {
    for (auto& [number, entry] : changed_) {
      thaw(entry);
      visit(Id{number, entry.generation}, entry.object);
    }
  }
  // The changed entries as they are, frozen or not.
  template <class Visit>
  void for_each_changed_entry(Visit&& visit) {
    for (auto& [number, entry] : changed_) visit(Id{number, entry.generation}, entry);
  }
  // A changed object where it is; null when the number and generation are not changed.
  Object* changed_object(Id id);

  bool has_changes() const { return !changed_.empty(); }
  bool is_changed(std::uint32_t number) const { return changed_.contains(number); }
  // Their numbers; an entry's object may be frozen.
  const std::map<std::uint32_t, Entry>& changed() const { return changed_; }
  const std::map<std::uint32_t, Entry>& clean() const { return clean_; }

 private:
  static void thaw(Entry& entry);
  // Mutable: a lookup thaws what it finds.
  mutable std::map<std::uint32_t, Entry> clean_;
  mutable std::map<std::uint32_t, Entry> changed_;
};

}  // namespace quirepdf::cos
