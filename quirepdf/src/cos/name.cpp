#include "cos/name.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "cos/escape_debug.hpp"

namespace quirepdf::cos {

namespace {

// Type sorts first, Subtype second, every other name after them.
int name_rank(std::string_view bytes) noexcept {
  if (bytes.size() == 4 && bytes == "Type") return 0;
  if (bytes.size() == 7 && bytes == "Subtype") return 1;
  return 2;
}

}  // namespace

std::strong_ordering compare_name_bytes(std::string_view a, std::string_view b) noexcept {
  if (a == b) return std::strong_ordering::equal;
  if (const int ra = name_rank(a), rb = name_rank(b); ra != rb) return ra <=> rb;
  // char_traits<char>::compare compares as unsigned bytes.
  return a.compare(b) < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
}

namespace {

// Room for a name of `length` bytes on the heap: at least 32 bytes, else the next power of two,
// so that appending a byte at a time copies a long name only at powers of two.
std::size_t heap_capacity(std::size_t length) { return length <= 32 ? 32 : std::bit_ceil(length); }

}  // namespace

Name::Name(std::string_view bytes) {
  raw_.fill(0);
  if (bytes.size() <= kInlineCapacity) {
    std::memcpy(raw_.data(), bytes.data(), bytes.size());
    raw_[kTagAt] = static_cast<char>(bytes.size());
  } else {
    set_heap_copy(bytes);
  }
}

Name::Name(const Name& other) : raw_(other.raw_) {
  if (other.tag() == kHeapTag) set_heap_copy(other.as_bytes());
}

Name& Name::operator=(const Name& other) {
  if (this != &other) *this = Name(other);
  return *this;
}

Name& Name::operator=(Name&& other) noexcept {
  if (this != &other) {
    if (tag() == kHeapTag) delete[] outside_data();
    raw_ = other.raw_;
    other.raw_.fill(0);
  }
  return *this;
}

void Name::set_heap_copy(std::string_view bytes) {
  char* data = new char[heap_capacity(bytes.size())];
  std::memcpy(data, bytes.data(), bytes.size());
  set_outside(data, bytes.size(), kHeapTag);
}

void Name::push_beyond_inline(char byte) {
  const std::string_view held = as_bytes();
  if (tag() != kHeapTag || held.size() == heap_capacity(held.size())) {
    char* data = new char[heap_capacity(held.size() + 1)];
    std::memcpy(data, held.data(), held.size());
    if (tag() == kHeapTag) delete[] outside_data();
    set_outside(data, held.size(), kHeapTag);
  }
  outside_data()[held.size()] = byte;
  set_outside(outside_data(), held.size() + 1, kHeapTag);
}

std::string Name::debug() const {
  static constexpr const char* kForms[] = {"StaticBytes", "InlineBytes", "VecBytes"};
  return fmt::format("{}(\"{}\")", kForms[static_cast<int>(form())], escape_debug(as_bytes()));
}

}  // namespace quirepdf::cos
