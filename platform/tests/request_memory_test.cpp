// The counting operator new and the ceiling of a request, in a program that links them as the
// engine does.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <new>
#include <vector>

#include "platform/request_memory.hpp"

namespace platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::size_t held() { return heap_count::held_bytes.load(); }

// A block the compiler cannot leave out: its bytes are written and read back.
std::vector<char> block_of(std::size_t bytes) {
  std::vector<char> block(bytes, 'x');
  EXPECT_EQ(block.back(), 'x');
  return block;
}

TEST(RequestMemory, EveryFormOfNewIsCountedAndGivenBack) {
  const std::size_t start = held();
  {
    auto plain = std::make_unique<char[]>(3 * kMiB);
    plain[0] = 1;
    EXPECT_GE(held(), start + 3 * kMiB);
    struct alignas(256) Aligned {
      char bytes[kMiB];
    };
    auto aligned = std::make_unique<Aligned>();
    aligned->bytes[0] = 1;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 256, 0u);
    EXPECT_GE(held(), start + 4 * kMiB);
    std::unique_ptr<char[]> unthrown(new (std::nothrow) char[kMiB]);
    ASSERT_NE(unthrown, nullptr);
    unthrown[0] = 1;
    EXPECT_GE(held(), start + 5 * kMiB);
  }
  EXPECT_EQ(held(), start);
}

TEST(RequestMemory, ARequestIsExceededOnceItHeldMoreThanItsCeiling) {
  EXPECT_FALSE(request_memory_exceeded());
  {
    const std::vector<char> before = block_of(4 * kMiB);  // held before the request: not its own
    RequestMemory memory(2 * kMiB);
    { const std::vector<char> within = block_of(kMiB); }
    EXPECT_FALSE(memory.exceeded());
    EXPECT_TRUE(request_memory_allows(kMiB));
    { const std::vector<char> over = block_of(3 * kMiB); }
    // Given back, the memory was still held once: the request stays exceeded.
    EXPECT_TRUE(memory.exceeded());
    EXPECT_FALSE(request_memory_allows(0));
    EXPECT_EQ(request_memory_error().text(), "the document needs more than 2 MiB of memory");
    EXPECT_EQ(request_memory_error().kind(), IoErrorKind::OutOfMemory);
  }
  EXPECT_FALSE(request_memory_exceeded());

  // Asking for more than is left exceeds the request without taking anything.
  RequestMemory memory(2 * kMiB);
  EXPECT_FALSE(request_memory_allows(3 * kMiB));
  EXPECT_TRUE(memory.exceeded());
}

// What the heap holds for small blocks, as glibc itself counts the chunks in use: each block's
// usable size and the size word before it.
TEST(RequestMemory, BlocksAreCountedAsTheAllocatorHoldsThem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator serves the blocks, not glibc's";
#else
  const std::size_t counted = held();
  const std::size_t in_use = ::mallinfo2().uordblks;
  using Block = std::unique_ptr<char[]>;
  std::vector<Block> blocks;
  blocks.reserve(10'000);
  for (int i = 0; i < 10'000; ++i) blocks.push_back(std::make_unique<char[]>(24));
  EXPECT_EQ(held() - counted, ::mallinfo2().uordblks - in_use);
#endif
}

// The request's message, read before the request began, counts within its ceiling.
TEST(RequestMemory, WhatTheRequestHeldWhenItBeganCountsWithinItsCeiling) {
  const std::vector<char> message = block_of(kMiB);
  {
    RequestMemory memory(2 * kMiB, kMiB);
    { const std::vector<char> within = block_of(kMiB / 2); }
    EXPECT_FALSE(memory.exceeded());
    { const std::vector<char> over = block_of(kMiB + kMiB / 2); }
    EXPECT_TRUE(memory.exceeded());
  }
  // A message larger than the ceiling has exceeded it before the request takes anything.
  const RequestMemory memory(kMiB / 2, kMiB);
  EXPECT_TRUE(memory.exceeded());
}

TEST(RequestMemory, OutsideARequestNothingIsExceeded) {
  const std::vector<char> large = block_of(64 * kMiB);
  EXPECT_FALSE(request_memory_exceeded());
  EXPECT_TRUE(request_memory_allows(std::size_t{1} << 40));
}

TEST(RequestMemory, SizesAsAUserReadsThem) {
  EXPECT_EQ(memory_size_text(std::size_t{1} << 30), "1 GiB");
  EXPECT_EQ(memory_size_text(32 * kMiB), "32 MiB");
  EXPECT_EQ(memory_size_text(1000), "1000 bytes");
}

}  // namespace
}  // namespace platform
