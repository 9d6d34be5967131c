#pragma once
// Test support: builds small PDF files byte by byte, keeping track of object offsets.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace numerel_test {

class PdfBuilder {
 public:
  // `junk` goes before the header; offsets count from the header.
  explicit PdfBuilder(std::string junk = {}, std::string version = "1.7")
      : junk_(std::move(junk)), body_("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n") {}

  PdfBuilder& object(std::uint32_t number, const std::string& body, std::uint16_t generation = 0) {
    offsets_[number] = {body_.size(), generation};
    body_ += fmt::format("{} {} obj\n{}\nendobj\n", number, generation, body);
    return *this;
  }
  PdfBuilder& raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  std::uint64_t size() const { return body_.size(); }
  std::uint64_t offset_of(std::uint32_t number) const { return offsets_.at(number).first; }

  // Appends a classic table of the objects added since the last table, with one subsection
  // per run of numbers, then the trailer and "startxref". Returns the table's offset.
  std::uint64_t classic_xref(const std::string& trailer_entries, bool with_free_zero = true) {
    const std::uint64_t at = body_.size();
    body_ += "xref\n";
    if (with_free_zero) body_ += "0 1\n0000000000 65535 f\r\n";
    for (auto it = offsets_.begin(); it != offsets_.end();) {
      auto run_end = it;
      std::uint32_t count = 0;
      while (run_end != offsets_.end() && run_end->first == it->first + count) ++run_end, ++count;
      body_ += fmt::format("{} {}\n", it->first, count);
      for (; it != run_end; ++it)
        body_ += fmt::format("{:010} {:05} n\r\n", it->second.first, it->second.second);
    }
    offsets_.clear();
    body_ += "trailer\n<<" + trailer_entries + ">>\n";
    return at;
  }
  PdfBuilder& startxref(std::uint64_t offset) {
    body_ += fmt::format("startxref\n{}\n%%EOF\n", offset);
    return *this;
  }
  std::string bytes() const { return junk_ + body_; }

 private:
  std::string junk_;
  std::string body_;
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint16_t>> offsets_;
};

}  // namespace numerel_test
