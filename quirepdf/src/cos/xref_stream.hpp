#pragma once
// A cross-reference stream: the decoded rows, split into fields on lookup.
#include <array>
#include <map>

#include "cos/xref_section.hpp"

namespace quirepdf::cos {

class XrefStream final : public XrefSection {
 public:
  using Widths = std::array<std::uint64_t, 3>;
  struct Subsection {
    std::uint64_t first;
    std::uint64_t count;
  };

  static std::expected<Widths, platform::IoError> read_widths(const Stream& stream);
  static std::expected<std::vector<Subsection>, platform::IoError> read_index(const Stream& stream);
  // Reads the rows of each subsection from the decoded data, then drains the rest.
  static XrefStream read_rows(ByteReader& decoded, const std::vector<Subsection>& subsections,
                              const Widths& widths);

  XrefEntry lookup_raw(std::uint32_t number) const override;
  std::uint32_t max_object_number() const override;
  void visit_listed(const ListedVisitor& visit) const override {
    visit_subsections(subsections_, row_width(), *this, visit);
  }
  bool is_classic() const override { return false; }

 private:
  std::uint64_t row_width() const { return widths_[0] + widths_[1] + widths_[2]; }

  Widths widths_{};
  std::map<std::uint32_t, std::string> subsections_;  // first number -> raw rows
};

}  // namespace quirepdf::cos
