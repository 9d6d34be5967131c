#pragma once
// A PDF name: its bytes without the leading slash, #xx escapes resolved.
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quirepdf::cos {

// The order of names: Type first, Subtype second, then bytewise as unsigned bytes.
std::strong_ordering compare_name_bytes(std::string_view a, std::string_view b) noexcept;

class Name {
 public:
  enum class Form { StaticBytes, InlineBytes, VecBytes };
  static constexpr std::size_t kInlineCapacity = 30;

  Name() noexcept : bytes_(InlineBytes{}) {}
  // A copy of the bytes: inline up to 30 bytes, on the heap beyond.
  explicit Name(std::string_view bytes);
  // A name over constant bytes of the program; nothing is copied.
  static constexpr Name from_static(std::string_view constant) noexcept {
    return Name(StaticBytes{constant});
  }

  // Inline: every dictionary lookup and comparison of names asks for the bytes.
  std::string_view as_bytes() const noexcept {
    if (const auto* held = std::get_if<InlineBytes>(&bytes_))
      return {held->bytes.data(), held->length};
    if (const auto* constant = std::get_if<StaticBytes>(&bytes_)) return constant->bytes;
    return std::get_if<VecBytes>(&bytes_)->bytes;
  }
  // Appends one byte (the name reader builds names so; inline, for every byte of a name).
  void push(char byte) {
    if (auto* held = std::get_if<InlineBytes>(&bytes_); held && held->length < kInlineCapacity) {
      held->bytes[held->length++] = byte;
      return;
    }
    push_beyond_inline(byte);
  }
  Form form() const noexcept { return static_cast<Form>(bytes_.index()); }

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
  struct StaticBytes {
    std::string_view bytes;
  };
  struct InlineBytes {
    std::uint8_t length = 0;
    std::array<char, kInlineCapacity> bytes{};
  };
  struct VecBytes {
    std::string bytes;
  };
  constexpr explicit Name(StaticBytes bytes) noexcept : bytes_(bytes) {}
  void push_beyond_inline(char byte);

  std::variant<StaticBytes, InlineBytes, VecBytes> bytes_;
};

inline namespace literals {
// "Type"_n: a name over a constant of the program.
constexpr Name operator""_n(const char* text, std::size_t length) noexcept {
  return Name::from_static(std::string_view(text, length));
}
}  // namespace literals

}  // namespace quirepdf::cos
