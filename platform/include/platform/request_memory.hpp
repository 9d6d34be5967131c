#pragma once
// The heap that one request may take. A program that links platform_counted_new counts every
// block that operator new hands out; while a RequestMemory lives, the allocator notes when the
// blocks held pass those held at its start by more than its ceiling. Readers of outside input
// ask `request_memory_exceeded` where what they build grows (an object parsed, a page walked, a
// piece of stream data read), and `request_memory_allows` before a container doubles, and stop
// with `request_memory_error`; the request's owner refuses
// whatever the request made once it is exceeded. Without the counting, or outside a request,
// nothing is ever exceeded.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_error.hpp"

namespace platform {

namespace heap_count {
// Bytes held from operator new now (each block by the allocator's usable size).
inline std::atomic<std::size_t> held_bytes{0};
// The held bytes above which the current request is over its ceiling.
inline std::atomic<std::size_t> limit{SIZE_MAX};
// Set by the allocator when the held bytes pass `limit`, cleared when a request begins.
inline std::atomic<bool> exceeded{false};
// The ceiling of the current request, for its error text.
inline std::atomic<std::size_t> ceiling{0};
}  // namespace heap_count

// Whether the current request has held more than its ceiling at any time since it began.
inline bool request_memory_exceeded() noexcept {
  return heap_count::exceeded.load(std::memory_order_relaxed);
}

// Whether the request may take `more` bytes beyond what it holds, asked before a block that
// may be large is taken (a container's next growth). When it may not, the request counts as
// exceeded from now on, as if the block had been taken.
inline bool request_memory_allows(std::size_t more) noexcept {
  if (request_memory_exceeded()) return false;
  const std::size_t held = heap_count::held_bytes.load(std::memory_order_relaxed);
  const std::size_t limit = heap_count::limit.load(std::memory_order_relaxed);
  if (held <= limit && more <= limit - held) [[likely]]
    return true;
  heap_count::exceeded.store(true, std::memory_order_relaxed);
  return false;
}

// One request's memory: from construction to destruction, the blocks held may grow by at most
// `ceiling` bytes, less the `taken` bytes that the request already holds (its own message, read
// before it began), before the request counts as exceeded. Requests do not nest.
class RequestMemory {
 public:
  explicit RequestMemory(std::size_t ceiling, std::size_t taken = 0);
  ~RequestMemory();
  RequestMemory(const RequestMemory&) = delete;
  RequestMemory& operator=(const RequestMemory&) = delete;

  bool exceeded() const { return request_memory_exceeded(); }
};

// Gives the heap's free memory back to the system, as a server does between requests: a
// request that took a gigabyte and let it go would otherwise keep it for the life of the
// process.
void release_free_memory() noexcept;

// "the document needs more than 1 GiB of memory", of kind OutOfMemory, with the current
// request's ceiling.
IoError request_memory_error();
// A size as a user reads it: "1 GiB", "64 MiB", "1000 bytes".
std::string memory_size_text(std::uint64_t bytes);

}  // namespace platform
