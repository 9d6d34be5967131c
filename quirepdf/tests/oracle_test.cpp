// Our documents against qpdf's: for one small PDF and the variants that qpdf and incremental
// edits make of it, every cross-reference entry and every object that our Document loads must
// be what qpdf (through pikepdf, oracle_objects.py) reads from the same file, and the page
// count read by key path must be what qpdf counts.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "cos/path_lookup.hpp"
#include "oracle_canonical.hpp"
#include "oracle_fixtures.hpp"
#include "oracle_process.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::run_tool;
using quirepdf::testing::ToolRun;
namespace fs = std::filesystem;

// Canonical lines by their first three tokens ("entry 3 0", "object 3 0", "trailer of file").
using Report = std::map<std::string, std::string>;

struct Variant {
  const char* name;
  // How the file is made from the source: qpdf options, or none for a file written by hand.
  std::vector<std::string> qpdf_options;
  std::function<std::string()> hand_made;
  // The kinds of the cross-reference sections in reading order: C classic, S stream.
  const char* sections;
  bool has_compressed_objects;
  bool streams_unfiltered;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

const std::vector<Variant>& variants() {
  static const std::vector<Variant> all{
      {"source", {}, testing::oracle_source_pdf, "C", false, false},
      {"classic", {"--object-streams=disable"}, nullptr, "C", false, false},
      {"object_streams", {"--object-streams=generate"}, nullptr, "S", true, false},
      {"linearized", {"--linearize"}, nullptr, "CC", false, false},
      {"linearized_object_streams",
       {"--linearize", "--object-streams=generate"},
       nullptr,
       "SS",
       true,
       false},
      {"uncompressed",
       {"--stream-data=uncompress", "--object-streams=generate"},
       nullptr,
       "S",
       true,
       true},
      {"prev_chain", {}, testing::oracle_prev_chain_pdf, "CCC", false, false},
      {"hybrid", {}, testing::oracle_hybrid_pdf, "CSC", true, false},
  };
  return all;
}

std::string first_tokens(const std::string& line) {
  std::size_t end = 0;
  for (int i = 0; i < 3 && end != std::string::npos; ++i) end = line.find(' ', end + 1);
  return line.substr(0, end);
}

// The answer of the first section that knows the number, as loading uses it.
XrefEntry effective_entry(const Document& document, std::uint32_t number) {
  for (const auto& section : document.xref_sections()) {
    XrefEntry entry = section->lookup_raw(number);
    if (!entry.is_not_present()) return entry;
  }
  return XrefEntry{XrefEntry::NotPresent{}};
}

// The trailer and every object in use in the sections, loaded through get_object, with the
// raw data of streams.
Report our_report(Document& document) {
  Report report;
  report["trailer of file"] = "trailer of file " + testing::canonical_text(document.trailer());
  const std::uint32_t highest = highest_object_number(document.xref_sections());
  for (std::uint32_t number = 1; number <= highest; ++number) {
    const XrefEntry entry = effective_entry(document, number);
    Id id{number, 0};
    std::string where;
    if (const auto* offset = entry.offset()) {
      id.generation = offset->generation;
      where = fmt::format("offset {}", offset->offset);
    } else if (const auto* compressed = entry.compressed()) {
      where = fmt::format("compressed {} {}", compressed->stream_number, compressed->index);
    } else {
      continue;
    }
    const std::string key = fmt::format("{} {}", number, id.generation);
    report["entry " + key] = "entry " + key + " " + where;
    std::string text;
    if (auto object = document.get_object(id); !object) {
      text = "error: " + object.error().text();
    } else if (auto loaded = document.load_stream_into_memory(*object); !loaded) {
      text = "error: " + loaded.error().text();
    } else {
      text = testing::canonical_text(*object);
    }
    report["object " + key] = "object " + key + " " + text;
  }
  return report;
}

// qpdf keeps an object that a later section freed under its old generation (the /Prev chain
// frees 14 0 and then uses 14 1); for us the free entry ends it, and its old Id reads as null.
bool is_stale_generation(Document& document, const std::string& key) {
  std::istringstream fields(key);
  std::string word;
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  fields >> word >> number >> generation;
  const XrefEntry entry = effective_entry(document, number);
  const XrefEntry::Offset* newest = entry.offset();
  if (newest == nullptr || newest->generation == generation) return false;
  auto object = document.get_object(Id{number, generation});
  return object && object->is_null();
}

Report qpdf_report(const fs::path& file) {
  const char* root = std::getenv("NUMEREL_SOURCE_DIR");
  if (root == nullptr) {
    ADD_FAILURE() << "NUMEREL_SOURCE_DIR is not set";
    return {};
  }
  const fs::path script = fs::path(root) / "quirepdf" / "tests" / "oracle_objects.py";
  const ToolRun run = run_tool({"/usr/bin/python3", script.string(), file.string()});
  EXPECT_EQ(run.exit_status, 0) << "oracle_objects.py failed on " << file;
  Report report;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) report[first_tokens(line)] = line;
  return report;
}

class DocumentOracle : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quirepdf-oracle-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    const Variant& variant = GetParam();
    file_ = directory_ / (std::string(variant.name) + ".pdf");
    if (variant.hand_made) {
      write(file_, variant.hand_made());
    } else {
      const fs::path source = directory_ / "source.pdf";
      write(source, testing::oracle_source_pdf());
      std::vector<std::string> command{"qpdf", "--static-id"};
      command.insert(command.end(), variant.qpdf_options.begin(), variant.qpdf_options.end());
      command.push_back(source.string());
      command.push_back(file_.string());
      ASSERT_EQ(run_tool(command).exit_status, 0) << "qpdf could not make " << variant.name;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path directory_;
  fs::path file_;
};

TEST_P(DocumentOracle, FilePassesQpdfCheck) {
  const ToolRun check = run_tool({"qpdf", "--check", file_.string()});
  EXPECT_EQ(check.exit_status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
}

TEST_P(DocumentOracle, EveryObjectIsWhatQpdfReads) {
  const Variant& variant = GetParam();
  Capture capture(Level::Warn);
  auto document = Document::open(file_);
  ASSERT_TRUE(document) << document.error().text();

  // The file has the structure the variant stands for.
  std::string sections;
  for (const auto& section : document->xref_sections()) {
    sections += section->is_classic() ? "C" : "S";
  }
  EXPECT_EQ(sections, variant.sections);

  const Report ours = our_report(*document);
  const Report theirs = qpdf_report(file_);
  ASSERT_FALSE(theirs.empty());
  for (const auto& [key, line] : theirs) {
    const auto found = ours.find(key);
    if (found != ours.end()) {
      EXPECT_TRUE(testing::same_canonical(found->second, line));
    } else if (!is_stale_generation(*document, key)) {
      ADD_FAILURE() << "we do not load " << key << "\n  qpdf's: " << line;
    }
  }
  for (const auto& [key, line] : ours) {
    EXPECT_TRUE(theirs.contains(key)) << "qpdf does not know " << key << "\n  ours: " << line;
  }

  bool compressed = false;
  bool filtered = false;
  for (const auto& [key, line] : ours) {
    compressed = compressed || line.find(" compressed ") != std::string::npos;
    filtered = filtered || line.find(" /Filter ") != std::string::npos;
  }
  EXPECT_EQ(compressed, variant.has_compressed_objects);
  if (variant.streams_unfiltered) {
    EXPECT_FALSE(filtered);
  }
  // A well-made file needs no repair.
  EXPECT_EQ(capture.messages(Level::Warn), std::vector<std::string>{});
  EXPECT_EQ(capture.messages(Level::Error), std::vector<std::string>{});
}

TEST_P(DocumentOracle, PageCountByKeyPathIsQpdfs) {
  auto document = Document::open(file_);
  ASSERT_TRUE(document) << document.error().text();
  auto count = lookup<std::uint32_t>(*document, document->trailer(), {"Root", "Pages", "Count"});
  ASSERT_TRUE(count) << count.error().text();

  const ToolRun pages = run_tool({"qpdf", "--show-npages", file_.string()});
  ASSERT_EQ(pages.exit_status, 0);
  EXPECT_EQ(fmt::format("{}\n", *count), pages.output);
  EXPECT_EQ(*count, 3u);
}

INSTANTIATE_TEST_SUITE_P(Variants, DocumentOracle, ::testing::ValuesIn(variants()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quirepdf::cos
