// The object cache's table: numbers far apart and across its chunks, the states of a number,
// and the renumbering that moves entries along the cycles of a permutation.
#include <gtest/gtest.h>

#include <vector>

#include "cos/object_cache.hpp"

namespace quirepdf::cos {
namespace {

Object text(const char* value) { return Object::parens_string(value); }

std::string held(const ObjectCache& cache, Id id) {
  const ObjectCache::Entry* entry = cache.find(id);
  if (entry == nullptr) return "-";
  return *entry->object.as_string_bytes();
}

std::vector<Id> changed_ids(ObjectCache& cache) {
  std::vector<Id> ids;
  cache.for_each_changed_entry([&](Id id, const ObjectCache::Entry&) { ids.push_back(id); });
  return ids;
}

// Numbers in one chunk, in neighbouring chunks, in another block and the highest a file may
// hold.
constexpr std::uint32_t kNumbers[] = {0, 1, 255, 256, 1u << 18, 0x7FFFFFFF};

TEST(ObjectCache, NumbersFarApartKeepTheirStatesAndGoInAscendingOrder) {
  ObjectCache cache;
  for (const std::uint32_t number : kNumbers) cache.insert({number, 3}, text("clean"), false);
  cache.insert({256, 0}, text("changed"), true);  // replaces the clean one of generation 3
  cache.insert({0x7FFFFFFF, 1}, text("top"), true);
  EXPECT_EQ(cache.changed_count(), 2u);
  EXPECT_EQ(cache.clean_count(), 4u);
  EXPECT_EQ(held(cache, {256, 3}), "-");
  EXPECT_EQ(held(cache, {256, 0}), "changed");
  EXPECT_EQ(held(cache, {255, 3}), "clean");
  EXPECT_EQ(held(cache, {2, 0}), "-");
  EXPECT_EQ(changed_ids(cache), (std::vector<Id>{{256, 0}, {0x7FFFFFFF, 1}}));

  cache.erase_clean({256, 0});  // changed: stays
  cache.erase_clean({1, 0});    // another generation: stays
  cache.erase_clean({1, 3});
  EXPECT_TRUE(cache.is_changed(256));
  EXPECT_FALSE(cache.is_clean(1));
  EXPECT_TRUE(cache.is_clean(0));

  cache.commit();
  EXPECT_FALSE(cache.has_changes());
  EXPECT_EQ(cache.clean_count(), 5u);
  EXPECT_EQ(held(cache, {0x7FFFFFFF, 1}), "top");
}

TEST(ObjectCache, AChunkLeftEmptyServesTheNextNumbers) {
  ObjectCache cache;
  for (std::uint32_t round = 0; round < 3; ++round) {
    const std::uint32_t number = 1000 + round * 256;
    cache.insert({number, 0}, text("page"), false);
    EXPECT_EQ(held(cache, {number, 0}), "page");
    cache.erase_clean({number, 0});
    EXPECT_EQ(held(cache, {number, 0}), "-");
    EXPECT_EQ(cache.clean_count(), 0u);
  }
  cache.insert({1000, 0}, text("again"), true);
  EXPECT_EQ(held(cache, {1000, 0}), "again");
  EXPECT_EQ(held(cache, {1256, 0}), "-");
}

// Each case: the changed entries (numbered as listed, named by their number), where each goes
// (kDropped: away), and what the numbers then hold.
struct RenumberCase {
  const char* name;
  std::vector<std::uint32_t> from;
  std::vector<std::uint32_t> to;
  std::vector<std::pair<std::uint32_t, std::string>> after;
};

TEST(ObjectCache, RenumberMovesEachEntryToItsNumber) {
  constexpr auto kDropped = ObjectCache::kDropped;
  const RenumberCase cases[] = {
      {"in place", {10, 11}, {10, 11}, {{10, "10"}, {11, "11"}}},
      {"a cycle", {10, 11, 12}, {11, 12, 10}, {{10, "12"}, {11, "10"}, {12, "11"}}},
      {"a chain into a gap", {10, 11, 13}, {10, 12, 11}, {{11, "13"}, {12, "11"}, {13, "-"}}},
      {"a dropped entry's number taken",
       {10, 11, 12},
       {kDropped, 10, 11},
       {{10, "11"}, {11, "12"}, {12, "-"}}},
      {"across chunks and blocks",
       {255, 256, 1u << 18},
       {256, 1u << 18, 255},
       {{255, "262144"}, {256, "255"}, {1u << 18, "256"}}},
      {"onto a clean entry", {10, 20}, {10, 15}, {{15, "20"}, {20, "-"}}},
  };
  for (const RenumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectCache cache;
    cache.insert({15, 0}, text("clean"), false);
    for (const std::uint32_t number : c.from)
      cache.insert({number, 2}, text(std::to_string(number).c_str()), true);
    cache.renumber(c.from, c.to);
    std::size_t kept = 0;
    for (const std::uint32_t target : c.to) kept += target != kDropped;
    EXPECT_EQ(cache.changed_count(), kept);
    for (const auto& [number, expected] : c.after)
      EXPECT_EQ(held(cache, {number, 0}), expected) << number;
    for (const Id id : changed_ids(cache)) EXPECT_EQ(id.generation, 0) << id.index;
  }
}

}  // namespace
}  // namespace quirepdf::cos
