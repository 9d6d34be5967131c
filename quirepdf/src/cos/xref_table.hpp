#pragma once
// A classic cross-reference table: 20 raw bytes per entry, parsed on lookup.
#include <map>

#include "cos/xref_section.hpp"
#include "parse_state.hpp"

namespace quirepdf::cos {

class XrefTable final : public XrefSection {
 public:
  static constexpr std::size_t kEntrySize = 20;

  // `room`: how many bytes the entries may be given before they are read, at most what the
  // file holds.
  static std::expected<XrefTable, platform::IoError> parse(ParseState& state,
                                                           std::uint64_t room = 0);

  XrefEntry lookup_raw(std::uint32_t number) const override;
  std::uint32_t max_object_number() const override;
  void visit_listed(const ListedVisitor& visit) const override;
  bool is_classic() const override { return true; }

 private:
  std::map<std::uint32_t, std::string> subsections_;  // first number -> raw entries
};

// A table whose entries say "1 n" where they should say "0 n": looks every number up one higher.
class OffByOneXrefTable final : public XrefSection {
 public:
  explicit OffByOneXrefTable(std::unique_ptr<XrefSection> table) : table_(std::move(table)) {}
  XrefEntry lookup_raw(std::uint32_t number) const override;
  std::uint32_t max_object_number() const override;
  void visit_listed(const ListedVisitor& visit) const override;
  bool is_classic() const override { return table_->is_classic(); }

 private:
  std::unique_ptr<XrefSection> table_;
};

}  // namespace quirepdf::cos
