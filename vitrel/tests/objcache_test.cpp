#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/obj_ref.hpp"
#include "vitrel/objcache.hpp"

namespace Cos {
namespace {

using testing_support::WalkingWriter;

class CosObjCache : public testing_support::DocTest {
 protected:
  // Object numbers in the cache's iteration order.
  std::vector<std::uint32_t> cached_numbers() const {
    std::vector<std::uint32_t> numbers;
    for (const RefCPtr<Obj>& obj : doc->GetCache()) numbers.push_back(obj->GetKey().number);
    return numbers;
  }
  // A new indirect dictionary that only the cache holds.
  void add_dirty() { doc->AddIndirect(NewDict(doc)); }
};

TEST_F(CosObjCache, DirtyObjectsBeyondTheCapacityArePinnedOldestLast) {
  // The catalog (1) and 250 more dirty objects: from the 200th on, the least recently used
  // is pinned in front, so 52 .. 1 lead and the 199 unpinned follow, newest first.
  for (int i = 0; i < 250; ++i) add_dirty();
  const struct { std::uint32_t from, to; } runs[] = {{52, 1}, {251, 53}};
  std::vector<std::uint32_t> expected;
  for (const auto& run : runs)
    for (std::uint32_t n = run.from;; --n) {
      expected.push_back(n);
      if (n == run.to) break;
    }
  EXPECT_EQ(cached_numbers(), expected);
  EXPECT_EQ(doc->GetCache().Count(), ObjCache::kCapacity);
}

TEST_F(CosObjCache, ATrimDropsCleanObjectsHeldByNobodyElse) {
  WalkingWriter writer;
  doc->GetTrailer()->Get("Root")->Deref()->Accept(writer);  // the catalog is clean now
  RefCPtr<Obj> kept = NewNumber(doc, 2);
  doc->AddIndirect(kept);
  kept->Accept(writer);
  for (std::size_t i = 2; i < ObjCache::kCapacity; ++i) add_dirty();
  ASSERT_EQ(cached_numbers().size(), ObjCache::kCapacity);
  add_dirty();  // one over: the clean catalog goes, the clean but held number stays
  const auto numbers = cached_numbers();
  EXPECT_EQ(numbers.size(), ObjCache::kCapacity);
  EXPECT_EQ(numbers.back(), 2u);
  EXPECT_THROW(doc->GetObject({1, 0}), XRefTableException);  // nothing left to read it from
  add_dirty();  // the held one stays; the next dirty one is pinned instead
  EXPECT_EQ(cached_numbers().front(), 3u);
  EXPECT_EQ(cached_numbers().back(), 2u);
}

TEST_F(CosObjCache, ALookupMovesAnObjectToTheFront) {
  for (int i = 0; i < 3; ++i) add_dirty();
  EXPECT_EQ(cached_numbers(), (std::vector<std::uint32_t>{4, 3, 2, 1}));
  doc->GetObject({2, 0});
  EXPECT_EQ(cached_numbers(), (std::vector<std::uint32_t>{2, 4, 3, 1}));
  doc->GetObject({1, 0});
  doc->GetObject({1, 0});
  EXPECT_EQ(cached_numbers(), (std::vector<std::uint32_t>{1, 2, 4, 3}));
}

TEST_F(CosObjCache, AKeyAlreadyCachedKeepsItsFirstObject) {
  ObjCache cache;
  const RefCPtr<Obj> first = NewNumber(doc, 1);
  const RefCPtr<Obj> second = NewNumber(other_doc, 2);
  doc->AddIndirect(first);
  other_doc->AddIndirect(second);
  ASSERT_EQ(first->GetKey(), second->GetKey());
  cache.Add(first);
  cache.Add(second);
  EXPECT_EQ(cache.Get(first->GetKey()), first);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_TRUE(cache.Get({9, 0}).IsEmpty());
  EXPECT_THROW(cache.Add(NewNull(doc)), IndirectError);
}

TEST_F(CosObjCache, AddingAReferenceIsAProgrammingError) {
  const RefCPtr<Obj> reference = doc->AddIndirect(NewNull(doc));
  ObjCache cache;
  EXPECT_EXIT(cache.Add(reference), testing::KilledBySignal(SIGTRAP),
              "objcache\\.cpp, line [0-9]+:\npobj->Deref\\(\\) == pobj\n");
}

}  // namespace
}  // namespace Cos
