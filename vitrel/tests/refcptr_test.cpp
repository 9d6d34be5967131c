/*
 * Tests RefCPtr, a handle that counts its owners inside the RefCountBase object it points to. Each
 * handle holds one count, and the release of the last count destroys the object. Node counts its
 * destructions through a shared int and may hold a child handle, so one destruction can release
 * another object.
 */
#include <csignal>
#include <utility>

#include <gtest/gtest.h>

#include "vitrel/refcptr.hpp"

namespace Cos {
namespace {

// Records its own destruction and may hold a child, like a container holding its elements.
class Node : public RefCountBase {
 public:
  // The child handle is moved in, so constructing a Node adds no count beyond the one the argument
  // already held.
  explicit Node(int* destroyed, RefCPtr<Node> child = {})
      : m_destroyed(destroyed), m_child(std::move(child)) {}
  ~Node() override { ++*m_destroyed; }
  const RefCPtr<Node>& Child() const { return m_child; }

 private:
  // Points to a counter owned by the test. It must outlive the Node, because the destructor
  // increments it.
  int* m_destroyed;
  RefCPtr<Node> m_child;
};

class LeafNode : public Node {
 public:
  using Node::Node;
};

// An empty handle copies, assigns and compares equal to another empty handle without touching any
// object.
TEST(CosRefCPtr, EmptyHandlesNeverTouchAnObject) {
  RefCPtr<Node> empty(nullptr);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Get(), nullptr);
  RefCPtr<Node> copy = empty;
  RefCPtr<Node> defaulted;
  defaulted = copy;
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_TRUE(defaulted.IsEmpty());
  EXPECT_EQ(empty, defaulted);
}

// A new object starts at count 0, and each handle adds one. A move hands a count over, leaving the
// source empty. A base-class handle adds its own count, so here it reaches 4. Leaving the inner
// scope brings the count back to 1.
TEST(CosRefCPtr, EachHandleOwnsOneCountAndTheLastOneDestroys) {
  int destroyed = 0;
  Node* node = new Node(&destroyed);
  EXPECT_EQ(node->RefCount(), 0);
  {
    RefCPtr<Node> first(node);
    EXPECT_EQ(node->RefCount(), 1);
    {
      RefCPtr<Node> second = first;
      RefCPtr<Node> third;
      third = second;
      EXPECT_EQ(node->RefCount(), 3);
      RefCPtr<Node> moved = std::move(third);
      EXPECT_TRUE(third.IsEmpty());
      EXPECT_EQ(node->RefCount(), 3);
      RefCPtr<RefCountBase> as_base = first;  // derived to base
      EXPECT_EQ(node->RefCount(), 4);
    }
    EXPECT_EQ(node->RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

// AddRef and Release return the count after the change, and the Release that reaches 0 destroys
// the object.
TEST(CosRefCPtr, AddRefAndReleaseReturnTheNewCount) {
  int destroyed = 0;
  Node* node = new Node(&destroyed);
  EXPECT_EQ(node->AddRef(), 1);
  EXPECT_EQ(node->AddRef(), 2);
  EXPECT_EQ(node->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(node->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

// Assigning or moving a handle onto itself must neither release nor double-count its object.
TEST(CosRefCPtr, SelfAssignmentAndSelfMoveKeepTheObject) {
  int destroyed = 0;
  RefCPtr<Node> handle(new Node(&destroyed));
  RefCPtr<Node>& alias = handle;
  handle = alias;
  EXPECT_EQ(handle->RefCount(), 1);
  handle = std::move(alias);
  ASSERT_FALSE(handle.IsEmpty());
  EXPECT_EQ(handle->RefCount(), 1);
  EXPECT_EQ(destroyed, 0);
}

// Moving a handle in releases the target's old object exactly once. Moving one handle onto another
// that holds the same object drops the count from 2 to 1. A derived-class handle can be moved into
// a base-class handle.
TEST(CosRefCPtr, MoveAssignmentReleasesTheOldObjectOnce) {
  int destroyed_old = 0;
  int destroyed_new = 0;
  RefCPtr<Node> target(new Node(&destroyed_old));
  RefCPtr<Node> source(new Node(&destroyed_new));
  RefCPtr<Node> other_view = source;
  target = std::move(source);
  EXPECT_EQ(destroyed_old, 1);
  EXPECT_EQ(target->RefCount(), 2);
  // Two handles to one object: moving one onto the other leaves one count.
  target = std::move(other_view);
  EXPECT_EQ(target->RefCount(), 1);
  EXPECT_EQ(destroyed_new, 0);
  RefCPtr<Node> base_target;
  RefCPtr<LeafNode> leaf(new LeafNode(&destroyed_new));
  base_target = std::move(leaf);
  EXPECT_TRUE(leaf.IsEmpty());
  EXPECT_EQ(base_target->RefCount(), 1);
}

TEST(CosRefCPtr, AssigningAnObjectThatOnlyTheOldOneKeepsAlive) {
  int destroyed = 0;
  RefCPtr<Node> handle(new Node(&destroyed, RefCPtr<Node>(new Node(&destroyed))));
  Node* const child = handle->Child().Get();
  // The old object dies during the assignment and drops its count of the child; the child
  // was counted for the handle first, so it survives.
  handle = handle->Child();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(handle.Get(), child);
  EXPECT_EQ(child->RefCount(), 1);
}

// kept starts at 1, shared_child makes 2 and the grandchild's handle makes 3. Leaving the scope
// destroys owner and its child (2 destructions), which releases shared_child and the grandchild's
// count, leaving 1.
TEST(CosRefCPtr, DestroyingAnOwnerReleasesWhatItHolds) {
  int destroyed = 0;
  RefCPtr<Node> kept(new Node(&destroyed));
  {
    RefCPtr<Node> shared_child = kept;
    RefCPtr<Node> owner(new Node(&destroyed, RefCPtr<Node>(new Node(&destroyed, kept))));
    EXPECT_EQ(kept->RefCount(), 3);
  }
  // The owner and its own child are gone; the grandchild still held here survives.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(kept->RefCount(), 1);
}

// Both -> and * on an empty handle fail the m_pt assertion in refcptr.hpp and stop the process
// with SIGTRAP.
TEST(CosRefCPtrDeathTest, DereferencingAnEmptyHandleReportsAndStops) {
  RefCPtr<Node> empty;
  const char* expected = "Assertion failed in .*vitrel/refcptr\\.hpp, line [0-9]+:\nm_pt\n";
  EXPECT_EXIT(static_cast<void>(empty->RefCount()), testing::KilledBySignal(SIGTRAP), expected);
  EXPECT_EXIT(static_cast<void>((*empty).RefCount()), testing::KilledBySignal(SIGTRAP), expected);
}

// A Node on the stack was never counted, so Release fails the count assertion.
TEST(CosRefCPtrDeathTest, ReleasingWithoutACountIsCaught) {
  int destroyed = 0;
  Node unowned(&destroyed);
  EXPECT_EXIT(unowned.Release(), testing::KilledBySignal(SIGTRAP), "\nm_count > 0\n");
}

}  // namespace
}  // namespace Cos
