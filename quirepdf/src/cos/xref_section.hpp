#pragma once
// Cross-reference sections: classic tables and cross-reference streams, kept raw and parsed
// one entry at a time on lookup.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cos/byte_reader.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// The answer of a lookup.
struct XrefEntry {
  struct Free {
    friend bool operator==(Free, Free) = default;
  };
  struct Offset {
    std::uint64_t offset;  // from the "%PDF-" header
    std::uint16_t generation;
    friend bool operator==(Offset, Offset) = default;
  };
  struct Compressed {
    std::uint32_t stream_number;
    std::uint32_t index;
    friend bool operator==(Compressed, Compressed) = default;
  };
  struct NotPresent {
    friend bool operator==(NotPresent, NotPresent) = default;
  };
  std::variant<Free, Offset, Compressed, NotPresent> value;

  friend bool operator==(const XrefEntry&, const XrefEntry&) = default;
  bool is_not_present() const { return std::holds_alternative<NotPresent>(value); }
  bool is_free() const { return std::holds_alternative<Free>(value); }
  const Offset* offset() const { return std::get_if<Offset>(&value); }
  const Compressed* compressed() const { return std::get_if<Compressed>(&value); }
};

class XrefSection {
 public:
  virtual ~XrefSection() = default;
  // The entry for an object number, whatever its generation.
  virtual XrefEntry lookup_raw(std::uint32_t number) const = 0;
  virtual std::uint32_t max_object_number() const = 0;
  // The object numbers that the section has entries for, each once, in increasing order.
  virtual std::vector<std::uint32_t> listed_numbers() const = 0;
  virtual bool is_classic() const = 0;
  // As lookup_raw, but an in-use entry of another generation is not present.
  XrefEntry lookup(Id id) const;
};

using XrefSections = std::vector<std::unique_ptr<XrefSection>>;

struct LoadedSection {
  std::unique_ptr<XrefSection> section;
  Dictionary trailer;
};

// Reads the section at the reader's position (the caller seeks there first).
platform::Result<LoadedSection> read_xref_section(SeekableReader& file, std::string label,
                                                  ObjectResolver& resolver);

// The trailer's /Prev when it is a number (saturated to 64 bits).
std::optional<std::uint64_t> trailer_prev(const Dictionary& trailer);
// An offset entry of a trailer when it is a number.
std::optional<std::uint64_t> trailer_offset(const Dictionary& trailer, std::string_view key);
std::uint32_t highest_object_number(const XrefSections& sections);
// The numbers of subsections kept as raw entries of `width` bytes each, first number first.
std::vector<std::uint32_t> subsection_numbers(
    const std::map<std::uint32_t, std::string>& subsections, std::uint64_t width);
// Wraps the section read last when its entries are numbered one too high.
void repair_off_by_one(XrefSections& sections);

}  // namespace quirepdf::cos
