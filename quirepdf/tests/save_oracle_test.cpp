// Saving against qpdf and pikepdf: files that qpdf makes from one small document (a classic
// table, a cross-reference stream with object streams, linearized, linearized with object
// streams) and a hand-made hybrid of both forms are changed, saved incrementally (twice, or
// without any change) and checked by readers that share no code with ours.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cos/save.hpp"
#include "oracle_canonical.hpp"
#include "oracle_fixtures.hpp"
#include "oracle_process.hpp"
#include "platform/log.hpp"
#include "save_oracle_checks.hpp"
#include "save_oracle_edits.hpp"
#include "temp_dir.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using testing::Probe;
namespace fs = std::filesystem;

// Separators as the engine writes them: its end-of-revision marker, and a bare line feed.
constexpr std::string_view kMarkerSeparator = "\n%NumerelRevision 1\n";
constexpr std::string_view kLineFeed = "\n";
constexpr std::size_t kObjectsPerStream = 20;

struct Variant {
  const char* name;
  // How the file is made from the source: qpdf options, or none for a file written by hand.
  std::vector<std::string> qpdf_options;
  std::function<std::string()> hand_made;
  bool classic;  // whether the file has a classic table, and so gets one
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

const std::vector<Variant>& variants() {
  static const std::vector<Variant> all{
      {"classic", {"--object-streams=disable"}, nullptr, true},
      {"object_streams", {"--object-streams=generate"}, nullptr, false},
      {"linearized", {"--linearize"}, nullptr, true},
      {"linearized_object_streams", {"--linearize", "--object-streams=generate"}, nullptr, false},
      // A classic table whose /XRefStm names a cross-reference stream, with the information
      // dictionary in an object stream: the update is a classic table without /XRefStm.
      {"hybrid", {}, testing::oracle_hybrid_pdf, true},
  };
  return all;
}

Probe number_probe(std::string path, std::uint64_t value) {
  return {std::move(path), testing::canonical_text(Object::number(static_cast<double>(value)))};
}

::testing::AssertionResult reads_as_expected(std::string_view reader, std::string_view value,
                                             const Probe& probe) {
  if (testing::same_canonical(value, *probe.expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << reader << " reads " << probe.path << " as " << value
                                       << "\n  expected " << *probe.expected;
}

// Every update gets a new second /ID element; the first stays when the file had one, and is
// the new digest too when it had none.
void expect_new_file_identifier(const fs::path& before, const fs::path& after) {
  const std::vector<Probe> id{{"/ID/0", std::nullopt}, {"/ID/1", std::nullopt}};
  const std::vector<std::string> old_id = testing::pikepdf_values(before, id);
  const std::vector<std::string> new_id = testing::pikepdf_values(after, id);
  EXPECT_TRUE(new_id[1].starts_with("(")) << new_id[1];
  EXPECT_NE(new_id[1], old_id[1]);
  EXPECT_EQ(new_id[0], old_id[0] != "null" ? old_id[0] : new_id[1]);
}

// Probes made later win over earlier ones with the same path.
void merge(std::vector<Probe>& probes, const std::vector<Probe>& later) {
  for (const Probe& probe : later) {
    std::erase_if(probes, [&](const Probe& old) { return old.path == probe.path; });
    probes.push_back(probe);
  }
}

class SaveOracle : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    file_ = dir_.path() / (std::string(GetParam().name) + ".pdf");
    if (GetParam().hand_made) {
      dir_.write(file_.filename().string(), GetParam().hand_made());
      return;
    }
    const fs::path source = dir_.write("source.pdf", testing::oracle_source_pdf());
    std::vector<std::string> command{"qpdf", "--static-id"};
    command.insert(command.end(), GetParam().qpdf_options.begin(), GetParam().qpdf_options.end());
    command.push_back(source.string());
    command.push_back(file_.string());
    ASSERT_EQ(testing::run_tool(command).exit_status, 0) << "qpdf could not make the fixture";
  }

  // Probes without an expected value expect what pikepdf reads in the file as it is now.
  void fill_expectations(std::vector<Probe>& probes) {
    const std::vector<std::string> now = testing::pikepdf_values(file_, probes);
    for (std::size_t i = 0; i < probes.size(); ++i) {
      if (!probes[i].expected) probes[i].expected = now[i];
    }
  }

  // Saves after the separator, then checks the file with qpdf, pikepdf and a reopened
  // Document of ours; gives the newest section's entries as our reader sees them.
  std::map<std::uint32_t, std::string> save_and_check(Document& document,
                                                      std::string_view separator,
                                                      std::vector<Probe> probes) {
    const fs::path before = dir_.path() / fmt::format("before-save-{}.pdf", ++saves_);
    fs::copy_file(file_, before);
    // The new section chains to the old newest one and drops the old /XRefStm.
    probes.push_back(number_probe("/Prev", testing::last_startxref(before)));
    probes.push_back({"/XRefStm", "null"});
    fill_expectations(probes);
    std::set<std::uint32_t> changed;
    for (const std::uint32_t number : document.cache().changed_numbers_from(0))
      changed.insert(number);
    const std::uint32_t first_added_number = document.next_object_number();
    std::size_t sections_before = 0;
    if (auto old = Document::open(before)) sections_before = old->xref_sections().size();

    auto rng = boxed_thread_rng();
    if (auto saved = save_changes(document, separator, *rng); !saved) {
      ADD_FAILURE() << "save_changes failed: " << saved.error().text();
      return {};
    }

    testing::expect_appended(before, file_, separator);
    testing::expect_qpdf_check_clean(file_);
    expect_new_file_identifier(before, file_);
    const testing::QpdfView view = testing::qpdf_view(file_);

    Capture capture(Level::Warn);
    auto reopened = Document::open(file_);
    if (!reopened) {
      ADD_FAILURE() << "our reader cannot reopen the saved file: " << reopened.error().text();
      return {};
    }
    EXPECT_EQ(reopened->xref_sections().size(), sections_before + 1);
    EXPECT_EQ(reopened->startxref(), testing::last_startxref(file_));
    auto entries =
        testing::expect_newest_section_as_qpdf_reads(*reopened, view, changed, first_added_number);
    testing::expect_objects_as_qpdf_reads(*reopened, view);

    const std::vector<std::string> theirs = testing::pikepdf_values(file_, probes);
    for (std::size_t i = 0; i < probes.size(); ++i) {
      EXPECT_TRUE(reads_as_expected("pikepdf", theirs[i], probes[i]));
      EXPECT_TRUE(reads_as_expected("our Document", testing::our_value(*reopened, probes[i].path),
                                    probes[i]));
    }
    // A file that we wrote needs no repair.
    EXPECT_EQ(capture.messages(Level::Warn), std::vector<std::string>{});
    EXPECT_EQ(capture.messages(Level::Error), std::vector<std::string>{});
    return entries;
  }

  testing::TempDir dir_;
  fs::path file_;
  int saves_ = 0;
};

// The object streams of an update hold all its compressible objects, at most 20 each.
void expect_object_streams(const std::map<std::uint32_t, std::string>& entries,
                           std::size_t compressible) {
  std::map<std::uint32_t, std::size_t> per_stream;
  for (const auto& [number, text] : entries) {
    std::uint32_t stream = 0;
    if (std::sscanf(text.c_str(), "compressed %u", &stream) == 1) ++per_stream[stream];
  }
  std::size_t total = 0;
  for (const auto& [stream, count] : per_stream) {
    EXPECT_TRUE(entries.contains(stream) && entries.at(stream).starts_with("offset "))
        << "object stream " << stream << " is not in the update";
    // Streams are filled in turn: every one but the last holds 20.
    if (stream != per_stream.rbegin()->first) {
      EXPECT_EQ(count, kObjectsPerStream);
    }
    EXPECT_LE(count, kObjectsPerStream);
    total += count;
  }
  EXPECT_EQ(total, compressible);
  EXPECT_EQ(per_stream.size(), (compressible + kObjectsPerStream - 1) / kObjectsPerStream);
}

TEST_P(SaveOracle, ChangesSavedTwiceReadTheSameInQpdfPikepdfAndOurs) {
  auto document = Document::open(file_);
  ASSERT_TRUE(document) << document.error().text();
  auto first = testing::make_first_changes(*document);
  ASSERT_TRUE(first) << first.error().text();
  // The engine merges and renumbers new objects before it saves.
  document->compact_new_objects();
  fill_expectations(*first);

  const auto entries = save_and_check(*document, kMarkerSeparator, *first);
  if (GetParam().classic) {
    expect_object_streams(entries, 0);
  } else {
    expect_object_streams(entries, testing::kCompressibleInFirstChanges);
  }

  // A second save of the same document appends a second update whose /Prev is the first.
  auto second = testing::make_second_changes(*document);
  ASSERT_TRUE(second) << second.error().text();
  std::vector<Probe> probes = *first;
  merge(probes, *second);
  save_and_check(*document, kLineFeed, probes);
}

TEST_P(SaveOracle, UpdateWithoutChangesIsAccepted) {
  auto document = Document::open(file_);
  ASSERT_TRUE(document) << document.error().text();
  const std::uint32_t next_number = document->next_object_number();
  const auto entries = save_and_check(
      *document, kLineFeed, {{"/Info/Title", std::nullopt}, {"/Root/Pages/Count", std::nullopt}});

  if (GetParam().classic) {
    EXPECT_TRUE(entries.empty());  // nothing in use: at most the free head of the list
  } else {
    // The cross-reference stream lists only itself.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, next_number);
    EXPECT_EQ(document->next_object_number(), next_number + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, SaveOracle, ::testing::ValuesIn(variants()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quirepdf::cos
