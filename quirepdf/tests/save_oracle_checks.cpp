/*
 * Runs outside readers on a saved file and compares what they report with what a reopened Document
 * reads. The Python scripts, cmp and qpdf run through run_tool; qpdf_view keys each script line by
 * its first three tokens. The expect_ functions rebuild the same keys from our cross-reference
 * entries, objects and trailer, then look them up in that map. pikepdf_values and our_value walk
 * the same probe paths and give one comparable text per path. Failures turn into "error: " text,
 * so a mismatch is reported rather than aborting.
 */
#include "save_oracle_checks.hpp"

#include <cstdlib>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "oracle_canonical.hpp"
#include "oracle_process.hpp"
#include "temp_dir.hpp"

namespace quirepdf::testing {
namespace {

namespace fs = std::filesystem;

// An unset variable records a failure and returns an empty path, so the tool run then fails its
// exit-status check.
fs::path script(std::string_view name) {
  const char* root = std::getenv("NUMEREL_SOURCE_DIR");
  if (root == nullptr) {
    ADD_FAILURE() << "NUMEREL_SOURCE_DIR is not set";
    return {};
  }
  return fs::path(root) / "quirepdf" / "tests" / name;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A trailing newline adds no empty last line, and a last line without one is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string first_tokens(const std::string& line) {
  std::size_t end = 0;
  // Each search starts one past the last space, so the third space ends the key: "entry 3 0 offset
  // 15" gives "entry 3 0"; with fewer spaces end becomes npos and the whole line is kept.
  for (int i = 0; i < 3 && end != std::string::npos; ++i) end = line.find(' ', end + 1);
  return line.substr(0, end);
}

// "offset X" or "compressed S I", as oracle_objects.py shows qpdf's entries; empty for others.
std::string entry_text(const cos::XrefEntry& entry, std::uint16_t& generation) {
  // Reset first so entries that are neither offset nor compressed report generation 0.
  generation = 0;
  if (const auto* offset = entry.offset()) {
    generation = offset->generation;
    return fmt::format("offset {}", offset->offset);
  }
  if (const auto* compressed = entry.compressed()) {
    return fmt::format("compressed {} {}", compressed->stream_number, compressed->index);
  }
  return {};
}

// The entry that loading uses: the first section's that knows the number.
cos::XrefEntry effective_entry(const cos::Document& document, std::uint32_t number) {
  for (const auto& section : document.xref_sections()) {
    cos::XrefEntry entry = section->lookup_raw(number);
    // Sections are searched newest first, matching front() as the newest at the check below.
    if (!entry.is_not_present()) return entry;
  }
  return cos::XrefEntry{cos::XrefEntry::NotPresent{}};
}

std::string loaded_text(cos::Document& document, cos::Object object) {
  // Loading puts the stream's data into the object, so the canonical text includes its bytes.
  if (auto loaded = document.load_stream_into_memory(object); !loaded) {
    return "error: " + loaded.error().text();
  }
  return canonical_text(object);
}

}  // namespace

QpdfView qpdf_view(const fs::path& file) {
  const ToolRun run =
      run_tool({"/usr/bin/python3", script("oracle_objects.py").string(), file.string()});
  EXPECT_EQ(run.exit_status, 0) << "oracle_objects.py failed on " << file;
  QpdfView view;
  // A later line with the same key replaces an earlier one.
  for (const std::string& line : lines_of(run.output)) view[first_tokens(line)] = line;
  return view;
}

void expect_appended(const fs::path& before, const fs::path& after, std::string_view separator) {
  const std::uint64_t size = fs::file_size(before);
  const ToolRun cmp = run_tool_capturing_errors(
      {"cmp", "-n", std::to_string(size), before.string(), after.string()});
  EXPECT_EQ(cmp.exit_status, 0) << "the old bytes changed: " << cmp.output << cmp.errors;
  EXPECT_EQ(read_file(after).substr(size, separator.size()), separator);
}

void expect_qpdf_check_clean(const fs::path& file) {
  const ToolRun check = run_tool_capturing_errors({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.exit_status, 0) << check.output << check.errors;
  // Any qpdf warning fails the check even when its exit status is 0.
  EXPECT_EQ(check.errors, "") << "qpdf warns about " << file;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
}

std::map<std::uint32_t, std::string> expect_newest_section_as_qpdf_reads(
    const cos::Document& reopened, const QpdfView& view, const std::set<std::uint32_t>& changed,
    std::uint32_t first_added_number) {
  std::map<std::uint32_t, std::string> ours;
  if (reopened.xref_sections().empty()) {
    ADD_FAILURE() << "the saved file has no cross-reference section";
    return ours;
  }
  const cos::XrefSection& newest = *reopened.xref_sections().front();
  // The bound is inclusive; numbers whose entry_text is empty are skipped and left out of the
  // result.
  for (std::uint32_t number = 0; number <= newest.max_object_number(); ++number) {
    std::uint16_t generation = 0;
    const std::string text = entry_text(newest.lookup_raw(number), generation);
    if (text.empty()) continue;
    ours[number] = text;
    const std::string key = fmt::format("entry {} {}", number, generation);
    const auto theirs = view.find(key);
    if (theirs == view.end()) {
      ADD_FAILURE() << "qpdf does not list " << key << " (" << text << ")";
    } else {
      // The whole line must match exactly, not canonically.
      EXPECT_EQ(theirs->second, key + " " + text);
    }
    // Unchanged numbers may appear only if they are new in this save, such as its object streams
    // and cross-reference stream.
    if (!changed.contains(number)) {
      EXPECT_GE(number, first_added_number) << "the update lists unchanged object " << number;
    }
  }
  // The reverse direction: every changed number must have an in-use entry.
  for (const std::uint32_t number : changed) {
    EXPECT_TRUE(ours.contains(number)) << "changed object " << number << " is not listed";
  }
  return ours;
}

void expect_objects_as_qpdf_reads(cos::Document& reopened, const QpdfView& view) {
  ASSERT_FALSE(view.empty());
  for (const auto& [key, line] : view) {
    std::istringstream fields(key);
    std::string kind;
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    // For "trailer of file" the number fields do not parse, but that key is handled first, so they
    // go unused.
    fields >> kind >> number >> generation;
    std::string ours;
    if (key == "trailer of file") {
      ours = key + " " + canonical_text(cos::Object(reopened.trailer()));
    } else if (kind == "entry") {
      std::uint16_t our_generation = 0;
      // Uses the entry from all sections, as loading sees the whole file, not only the newest
      // section.
      const std::string text = entry_text(effective_entry(reopened, number), our_generation);
      ours = fmt::format("entry {} {} {}", number, our_generation, text);
    } else if (kind == "object") {
      auto object = reopened.get_object(cos::Id{number, generation});
      ours =
          key + " " +
          (object ? loaded_text(reopened, std::move(*object)) : "error: " + object.error().text());
    } else {
      ADD_FAILURE() << "unexpected line of oracle_objects.py: " << line;
      continue;
    }
    // Compares canonical forms rather than the raw strings.
    EXPECT_TRUE(same_canonical(ours, line));
  }
}

std::vector<std::string> pikepdf_values(const fs::path& file, const std::vector<Probe>& probes) {
  std::vector<std::string> command{"/usr/bin/python3", script("save_oracle_values.py").string(),
                                   file.string()};
  for (const Probe& probe : probes) command.push_back(probe.path);
  const ToolRun run = run_tool(command);
  EXPECT_EQ(run.exit_status, 0) << "save_oracle_values.py failed on " << file;
  std::vector<std::string> values = lines_of(run.output);
  EXPECT_EQ(values.size(), probes.size());
  // After a count mismatch is recorded, resize pads with empty texts or drops extras, so callers
  // can index by probe.
  values.resize(probes.size());
  return values;
}

std::string our_value(cos::Document& document, std::string_view path) {
  cos::Object value(document.trailer());
  // The leading slash is optional: "/Root/Pages/Kids/0" gives the keys Root, Pages, Kids and 0 in
  // turn.
  std::string_view rest = path.substr(path.starts_with('/') ? 1 : 0);
  while (!rest.empty()) {
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    const std::string key(rest.substr(0, slash));
    // The last key has no slash; the min keeps remove_prefix within the view.
    rest.remove_prefix(std::min(slash + 1, rest.size()));
    // Each step resolves references before looking up the next key.
    auto resolved = document.resolve(std::move(value));
    if (!resolved) return "error: " + resolved.error().text();
    value = std::move(*resolved);
    // "#data" ends the walk at once, and any keys after it are ignored.
    if (key == "#data") {
      if (value.as_stream() == nullptr) return "null";
      if (auto loaded = document.load_stream_into_memory(value); !loaded) {
        return "error: " + loaded.error().text();
      }
      return "data(" + canonical_bytes(value.as_stream()->source.as_in_memory()->bytes) + ")";
    }
    const cos::Object* next = nullptr;
    if (const cos::Array* array = value.as_array()) {
      // Only all-digit keys index arrays; other keys and out-of-range indexes give "null".
      const bool is_index =
          !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
      if (is_index && std::stoull(key) < array->size()) next = &(*array)[std::stoull(key)];
    } else if (const cos::Dictionary* dictionary = value.as_dictionary()) {
      next = dictionary->get(key);
    } else if (const cos::Stream* stream = value.as_stream()) {
      next = stream->dictionary.get(key);
    }
    if (next == nullptr) return "null";
    value = cos::Object(*next);
  }
  // The final value is resolved and loaded like any object.
  auto resolved = document.resolve(std::move(value));
  if (!resolved) return "error: " + resolved.error().text();
  return loaded_text(document, std::move(*resolved));
}

std::uint64_t last_startxref(const fs::path& file) {
  const std::string bytes = read_file(file);
  const std::size_t keyword = bytes.rfind("startxref");
  if (keyword == std::string::npos) {
    ADD_FAILURE() << "no startxref in " << file;
    return 0;
  }
  // rfind takes the last keyword; stoull skips the whitespace after it and stops at the first
  // non-digit, so "startxref\n1234\n%%EOF" gives 1234.
  return std::stoull(bytes.substr(keyword + 9));
}

}  // namespace quirepdf::testing
