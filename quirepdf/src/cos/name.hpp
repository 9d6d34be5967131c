#pragma once
// A PDF name: its bytes without the leading slash, #xx escapes resolved.
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quirepdf::cos {

// The order of names: Type first, Subtype second, then bytewise as unsigned bytes.
std::strong_ordering compare_name_bytes(std::string_view a, std::string_view b) noexcept;

// Sixteen bytes: a dictionary holds a name in every entry, and a stamp keeps a few dictionaries
// of every page until the save. Short names (nearly all) sit inline, longer ones on the heap,
// the program's constant names nowhere.
class Name {
 public:
  enum class Form { StaticBytes, InlineBytes, VecBytes };
  static constexpr std::size_t kInlineCapacity = 15;

  Name() noexcept { raw_.fill(0); }
  // A copy of the bytes: inline up to 15 bytes, on the heap beyond.
  explicit Name(std::string_view bytes);
  // A name over constant bytes of the program; nothing is copied.
  static Name from_static(std::string_view constant) noexcept {
    Name name;
    name.set_outside(constant.data(), constant.size(), kStaticTag);
    return name;
  }
  Name(const Name& other);
  Name(Name&& other) noexcept : raw_(other.raw_) { other.raw_.fill(0); }
  Name& operator=(const Name& other);
  Name& operator=(Name&& other) noexcept;
  ~Name() {
    if (tag() == kHeapTag) delete[] outside_data();
  }

  // Inline: every dictionary lookup and comparison of names asks for the bytes.
  std::string_view as_bytes() const noexcept {
    const std::uint8_t held = tag();
    if (held <= kInlineCapacity) return {raw_.data(), held};
    return {outside_data(), outside_length()};
  }
  // Appends one byte.
  void push(char byte) {
    if (const std::uint8_t held = tag(); held < kInlineCapacity) {
      raw_[held] = byte;
      raw_[kTagAt] = static_cast<char>(held + 1);
      return;
    }
    push_beyond_inline(byte);
  }
  Form form() const noexcept {
    const std::uint8_t held = tag();
    if (held <= kInlineCapacity) return Form::InlineBytes;
    return held == kStaticTag ? Form::StaticBytes : Form::VecBytes;
  }

  std::strong_ordering cmp(const Name& other) const noexcept {
    return compare_name_bytes(as_bytes(), other.as_bytes());
  }
  friend bool operator==(const Name& a, const Name& b) noexcept {
    return a.as_bytes() == b.as_bytes();
  }
  friend std::strong_ordering operator<=>(const Name& a, const Name& b) noexcept {
    return a.cmp(b);
  }
  friend bool operator==(const Name& a, std::string_view b) noexcept { return a.as_bytes() == b; }

  std::string debug() const;

 private:
  // The last byte tells the form: up to 15 the length of inline bytes; else the bytes are
  // elsewhere, pointer in the first eight bytes and length in the next four.
  static constexpr std::size_t kTagAt = 15;
  static constexpr std::uint8_t kStaticTag = 0x40;
  static constexpr std::uint8_t kHeapTag = 0x80;

  std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(raw_[kTagAt]); }
  char* outside_data() const noexcept {
    char* data = nullptr;
    std::memcpy(static_cast<void*>(&data), raw_.data(), sizeof data);
    return data;
  }
  std::uint32_t outside_length() const noexcept {
    std::uint32_t length = 0;
    std::memcpy(&length, raw_.data() + sizeof(char*), sizeof length);
    return length;
  }
  void set_outside(const char* data, std::size_t length, std::uint8_t form_tag) noexcept {
    const auto stored = static_cast<std::uint32_t>(length);
    std::memcpy(raw_.data(), static_cast<const void*>(&data), sizeof data);
    std::memcpy(raw_.data() + sizeof(char*), &stored, sizeof stored);
    raw_[kTagAt] = static_cast<char>(form_tag);
  }
  void set_heap_copy(std::string_view bytes);
  void push_beyond_inline(char byte);

  alignas(8) std::array<char, 16> raw_;
};

static_assert(sizeof(Name) == 16);

inline namespace literals {
// "Type"_n: a name over a constant of the program.
inline Name operator""_n(const char* text, std::size_t length) noexcept {
  return Name::from_static(std::string_view(text, length));
}
}  // namespace literals

}  // namespace quirepdf::cos
