#pragma once
// Checks of a saved file against independent readers: cmp for the untouched prefix, qpdf for
// the file's soundness and its cross-reference entries, pikepdf for the objects and for values
// at key paths; and the same values read by our own reopened Document.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cos/document.hpp"
#include "save_oracle_edits.hpp"

namespace quirepdf::testing {

// The lines of oracle_objects.py (qpdf --show-xref entries, pikepdf's objects and trailer),
// keyed by their first three tokens: "entry 3 0", "object 3 0", "trailer of file".
using QpdfView = std::map<std::string, std::string>;
QpdfView qpdf_view(const std::filesystem::path& file);

// `after` starts with every byte of `before` (cmp -n), followed by the separator.
void expect_appended(const std::filesystem::path& before, const std::filesystem::path& after,
                     std::string_view separator);

// qpdf --check succeeds and prints nothing on standard error (no warning, no repair).
void expect_qpdf_check_clean(const std::filesystem::path& file);

// The entries of the newest section as our reader sees them ("offset X", "compressed S I"),
// by object number; free entries are left out. Each must be qpdf's entry for that number; the
// section lists every changed number, and any other number it lists is at least
// `first_added_number` (object streams and the cross-reference stream of the update).
std::map<std::uint32_t, std::string> expect_newest_section_as_qpdf_reads(
    const cos::Document& reopened, const QpdfView& view, const std::set<std::uint32_t>& changed,
    std::uint32_t first_added_number);

// Every object qpdf knows, and the trailer, read by our Document as pikepdf reads them.
void expect_objects_as_qpdf_reads(cos::Document& reopened, const QpdfView& view);

// What pikepdf reads at each probe's path (save_oracle_values.py), one text per path.
std::vector<std::string> pikepdf_values(const std::filesystem::path& file,
                                        const std::vector<Probe>& probes);
// What our Document reads at a probe's path, in the same canonical form.
std::string our_value(cos::Document& document, std::string_view path);

// The number after the file's last "startxref".
std::uint64_t last_startxref(const std::filesystem::path& file);

}  // namespace quirepdf::testing
