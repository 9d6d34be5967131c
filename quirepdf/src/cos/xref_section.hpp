#pragma once
// Cross-reference sections: classic tables and cross-reference streams, kept raw and parsed
// one entry at a time on lookup.
#include <array>
#include <cstdint>
#include <functional>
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
  // An in-use entry whose numbers cannot be what they say: the raw row, for the error that
  // names it.
  struct Malformed {
    std::array<char, 24> bytes{};
    std::uint8_t size = 0;
    static Malformed of(std::string_view row);
    std::string_view row() const { return {bytes.data(), size}; }
    friend bool operator==(const Malformed&, const Malformed&) = default;
  };
  std::variant<Free, Offset, Compressed, NotPresent, Malformed> value;

  friend bool operator==(const XrefEntry&, const XrefEntry&) = default;
  bool is_not_present() const { return std::holds_alternative<NotPresent>(value); }
  bool is_free() const { return std::holds_alternative<Free>(value); }
  const Offset* offset() const { return std::get_if<Offset>(&value); }
  const Compressed* compressed() const { return std::get_if<Compressed>(&value); }
  const Malformed* malformed() const { return std::get_if<Malformed>(&value); }
};

// The highest object number a file may use: other readers keep object numbers as signed 32-bit
// values, and the numbers above leave room for the objects that an update adds.
inline constexpr std::uint32_t kMaxObjectNumber = 0x7FFFFFFF;

class XrefSection {
 public:
  virtual ~XrefSection() = default;
  // The entry for an object number, whatever its generation.
  virtual XrefEntry lookup_raw(std::uint32_t number) const = 0;
  virtual std::uint32_t max_object_number() const = 0;
  // Calls `visit` with each object number that the section has an entry for, once, in
  // increasing order, and with its entry (as lookup_raw gives it), while `visit` returns true.
  // Builds no list: a section may list millions.
  using ListedVisitor = std::function<bool(std::uint32_t, const XrefEntry&)>;
  virtual void visit_listed(const ListedVisitor& visit) const = 0;
  virtual bool is_classic() const = 0;
  // As lookup_raw, but an in-use entry of another generation is not present.
  XrefEntry lookup(Id id) const;
};

using XrefSections = std::vector<std::unique_ptr<XrefSection>>;

struct LoadedSection {
  std::unique_ptr<XrefSection> section;
  Dictionary trailer;
};

// Reads the section at the reader's position (the caller seeks there first). `room`: how many
// bytes a classic table's entries may be given before they are read (the bytes the file holds).
platform::Result<LoadedSection> read_xref_section(SeekableReader& file, std::string label,
                                                  ObjectResolver& resolver,
                                                  std::uint64_t room = 0);

// The trailer's /Prev when it is a number (saturated to 64 bits).
std::optional<std::uint64_t> trailer_prev(const Dictionary& trailer);
// An offset entry of a trailer when it is a number.
std::optional<std::uint64_t> trailer_offset(const Dictionary& trailer, std::string_view key);
std::uint32_t highest_object_number(const XrefSections& sections);
// visit_listed over subsections kept as raw entries of `width` bytes each: a number that a later
// subsection also covers is that one's, as lookup_raw takes it from there.
void visit_subsections(const std::map<std::uint32_t, std::string>& subsections, std::uint64_t width,
                       const XrefSection& section, const XrefSection::ListedVisitor& visit);
// Wraps the section read last when its entries are numbered one too high.
void repair_off_by_one(XrefSections& sections);

}  // namespace quirepdf::cos
