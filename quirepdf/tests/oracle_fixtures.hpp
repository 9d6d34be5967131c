#pragma once
// The PDF files of the document oracle test: one small hand-written document, and incremental
// edits appended to it by hand (qpdf cannot append updates): a /Prev chain of classic tables
// and a hybrid update whose table names a cross-reference stream through /XRefStm.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quirepdf::testing {

// Three pages in a two-level page tree, two fonts, an information dictionary and an object
// that nothing refers to; names with # escapes, literal and hexadecimal strings with bytes
// above 127, nested arrays and dictionaries, reals and an indirect stream /Length. Objects 1
// to 14, a classic table.
std::string oracle_source_pdf();

// The source with two updates: the first changes page 3, adds an annotation (15) and frees
// object 14; the second reuses 14 with generation 1 and changes the annotation.
std::string oracle_prev_chain_pdf();

// The source with one hybrid update: page 2 changed in the classic table; a new version of
// font 11 and a new information dictionary (16) in an object stream (15) that a
// cross-reference stream (17) lists, named by the table's /XRefStm.
std::string oracle_hybrid_pdf();

// Appends one incremental update to a file whose header is at offset 0.
class IncrementalEdit {
 public:
  explicit IncrementalEdit(std::string file) : file_(std::move(file)) {}

  // Appends "{number} {generation} obj", the body and "endobj"; returns its offset.
  std::uint64_t append_object(std::uint32_t number, std::uint16_t generation,
                              std::string_view body);
  // Lists an object in the update's classic table.
  void list(std::uint32_t number, std::uint16_t generation, std::uint64_t offset);
  void list_free(std::uint32_t number, std::uint16_t next_generation);
  // Appends and lists.
  void object(std::uint32_t number, std::uint16_t generation, std::string_view body) {
    list(number, generation, append_object(number, generation, body));
  }
  // Appends the table (one subsection per run of numbers), the trailer and "startxref";
  // returns the whole file.
  std::string finish(std::string_view trailer_entries);
  std::uint64_t size() const { return file_.size(); }

 private:
  std::string file_;
  std::map<std::uint32_t, std::string> entries_;  // 20-byte table lines by object number
};

}  // namespace quirepdf::testing
