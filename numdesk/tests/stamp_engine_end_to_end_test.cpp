// The engine program takes the stamp requests as the desktop builds them: it stamps a PDF made
// by qpdf and saves it under its new name; pdftotext finds every stamp on its page and side,
// pdfinfo the Bates range and qpdf the page labels.
#include <filesystem>
#include <map>
#include <regex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_client.hpp"
#include "engine_fixtures.hpp"
#include "platform/utf8.hpp"
#include "protocol/os_string_units.hpp"
#include "stamp/unwritable_characters.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

namespace et = numerengine::testing;

class StampRequestServed : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "error"}});
    client = et::connect_when_listening(socket);
    ASSERT_TRUE(client);
  }

  numerel::ResponseWrapper Exchange(const numerel::RequestWrapper& request) {
    return et::exchange_messages<numerel::ResponseWrapper>(*client, request);
  }

  // The text that pdftotext reads on one page.
  static std::string PageText(const std::filesystem::path& file, int page) {
    const std::string number = std::to_string(page);
    const et::ToolRun run =
        et::run_tool("pdftotext", {"-f", number, "-l", number, file.string(), "-"});
    EXPECT_EQ(run.exit_code, 0) << file;
    return run.output;
  }

  // The left edge of the word on one page, as pdftotext -bbox places it; none when it is absent.
  static std::optional<double> WordLeft(const std::filesystem::path& file, int page,
                                        const std::string& word) {
    const std::string number = std::to_string(page);
    const et::ToolRun run =
        et::run_tool("pdftotext", {"-bbox", "-f", number, "-l", number, file.string(), "-"});
    std::smatch found;
    if (!std::regex_search(run.output, found,
                           std::regex("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>")))
      return std::nullopt;
    return std::stod(found[1].str());
  }

  // The value pdfinfo shows for a custom key of the document information.
  static std::string InfoValue(const std::filesystem::path& file, const std::string& key) {
    const et::ToolRun run = et::run_tool("pdfinfo", {"-custom", file.string()});
    std::smatch found;
    if (!std::regex_search(run.output, found, std::regex(key + ": *([^\n]*)\n"))) return {};
    return found[1].str();
  }

  et::TempDir dir;
  std::filesystem::path socket = dir / "engine.sock";
  std::optional<et::EngineProcess> engine;
  std::optional<platform::LocalStream> client;
};

TEST_F(StampRequestServed, EveryStampLandsOnItsPageAndTheDocumentTakesItsNewName) {
  StampOptions options = BatesOptions(
      "Pi\xC3\xA8"
      "ce ABC000001");  // "Pièce ABC000001"
  options.alternate = true;
  options.font_index = 4;
  options.page_label_pattern = "[bates-number]";
  options.document_name_pattern = "[no-bates-number][first-bates:000001]-[last-bates:000001]";
  StampSettings settings(options);

  struct Document {
    std::string name;  // not all of it UTF-8: the path must reach the engine byte for byte
    int pages;
    std::string new_name;
    std::vector<std::string> stamps;
  };
  for (const Document& document : {
           Document{"Pi\xC3\xA8"
                    "ce \xFF.pdf",
                    3,
                    "000001-000003.pdf",
                    {"Pièce ABC000001", "Pièce ABC000002", "Pièce ABC000003"}},
           Document{"second.pdf", 2, "000004-000005.pdf", {"Pièce ABC000004", "Pièce ABC000005"}},
       }) {
    SCOPED_TRACE(document.new_name);
    const std::filesystem::path original = dir / document.name;
    et::qpdf_rewrite(et::simple_pdf(document.pages), {"--object-streams=generate"}, original);

    numerel::RequestWrapper request;
    BuildStampRequest(settings, platform::bytes_to_utf16(original.native()), document.pages,
                               request);
    const numerel::ResponseWrapper stamped = Exchange(request);
    ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    EXPECT_EQ(stamped.stamp().page_count(), static_cast<unsigned>(document.pages));
    EXPECT_EQ(stamped.stamp().page_stamped_count(), static_cast<unsigned>(document.pages));
    EXPECT_EQ(stamped.stamp().page_renamed_count(), static_cast<unsigned>(document.pages));

    const std::u16string new_name = settings.BuildDocumentName(u".pdf");
    EXPECT_EQ(platform::utf16_to_bytes(new_name), document.new_name);
    const std::filesystem::path renamed = dir / platform::utf16_to_bytes(new_name);
    numerel::RequestWrapper save;
    save.set_uri("/nmv/save");
    *save.mutable_save()->mutable_file_path() =
        ToOsString(platform::bytes_to_utf16(renamed.native()));
    const numerel::ResponseWrapper saved = Exchange(save);
    ASSERT_TRUE(saved.has_save()) << saved.DebugString();
    settings.Context().NextDocument();

    EXPECT_FALSE(std::filesystem::exists(original));
    EXPECT_EQ(et::run_tool("qpdf", {"--check", renamed.string()}).exit_code, 0);
    // The range and the labels that the request carried are what the file records.
    EXPECT_EQ(InfoValue(renamed, "vkmt_bates_NumBegin"), request.stamp().vkmt_bates_num_begin());
    EXPECT_EQ(InfoValue(renamed, "vkmt_bates_NumEnd"), request.stamp().vkmt_bates_num_end());
    const std::string labels =
        et::run_tool("qpdf", {"--json", "--json-key=pagelabels", renamed.string()}).output;
    ASSERT_EQ(request.stamp().page_labels_size(), document.pages);
    for (const auto& label : request.stamp().page_labels())
      EXPECT_NE(labels.find("\"/P\": \"u:" + label.label() + "\""), std::string::npos) << labels;
    // Alternating stamps: the first page of each document on the right, then left and right.
    for (int page = 1; page <= document.pages; ++page) {
      const std::string number = document.stamps[static_cast<std::size_t>(page - 1)].substr(7);
      const std::optional<double> left = WordLeft(renamed, page, number);
      ASSERT_TRUE(left.has_value()) << "page " << page;
      EXPECT_EQ(*left > 306, page % 2 == 1) << "page " << page << " at " << *left;
    }
    for (int page = 1; page <= document.pages; ++page) {
      const std::string text = PageText(renamed, page);
      const std::string& stamp = document.stamps[static_cast<std::size_t>(page - 1)];
      EXPECT_NE(text.find(stamp), std::string::npos) << "page " << page << ": " << text;
      // The neighbours' numbers are not on this page.
      for (const std::string& other : document.stamps) {
        if (other != stamp) {
          EXPECT_EQ(text.find(other), std::string::npos) << page;
        }
      }
    }
  }
}

// The Bates page's check agrees with what the engine writes: a prefix it accepts comes out of
// pdftotext as typed, and every character it refuses comes out as "?".
TEST_F(StampRequestServed, TheDesktopsCharacterCheckAgreesWithTheStampedText) {
  const struct {
    std::string prefix;
    std::string stamped;  // what pdftotext reads
  } cases[] = {
      {"M\u00fcller & S\u00f8n \u00bd \u00e9\u00c7\u00ff",
       "M\u00fcller & S\u00f8n \u00bd \u00e9\u00c7\u00ff"},
      {"\u20ac \u201cQ\u201d \u2013 \u0152 \u017d \u2122 \u2026",
       "\u20ac \u201cQ\u201d \u2013 \u0152 \u017d \u2122 \u2026"},
      {"\u0394\u03af\u03ba\u03b7 \u20ac", "???? \u20ac"},
      {"\u8a34\u8a1f X", "?? X"},
      {"\U0001F4C4 Y", "? Y"},
      {"A\u00a0B", "A?B"},
  };
  int number = 1;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.prefix);
    const bool accepted = UnwritableCharacters(test.prefix, StampCanWrite).empty();
    EXPECT_EQ(accepted, test.prefix == test.stamped);
    for (const int font : {0, 4, 8}) {
      StampOptions options = BatesOptions(test.prefix + " [bates-number:000001]");
      options.font_index = font;
      StampSettings settings(options);
      const std::filesystem::path file = dir / ("chars" + std::to_string(number++) + ".pdf");
      et::qpdf_rewrite(et::simple_pdf(1), {}, file);
      numerel::RequestWrapper request;
      BuildStampRequest(settings, platform::bytes_to_utf16(file.native()), 1, request);
      ASSERT_TRUE(Exchange(request).has_stamp());
      numerel::RequestWrapper save;
      save.set_uri("/nmv/save");
      ASSERT_TRUE(Exchange(save).has_save());
      const std::string text = PageText(file, 1);
      EXPECT_NE(text.find(test.stamped + " 000001"), std::string::npos)
          << "font " << font << ": " << text;
    }
  }
}

// With first pages only, each document gets one stamp on its first page and uses one number,
// which is its whole range.
TEST_F(StampRequestServed, FirstPagesOnlyStampsEachDocumentOnce) {
  StampOptions options = BatesOptions("ABC000001");
  options.first_pages_only = true;
  StampSettings settings(options);
  const struct {
    const char* name;
    const char* stamp;
    const char* begin;
    const char* end;
  } documents[] = {{"one.pdf", "ABC000001", "000001", "000001"},
                   {"two.pdf", "ABC000002", "000002", "000002"}};
  for (const auto& [name, first, begin, end] : documents) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = dir / name;
    et::qpdf_rewrite(et::simple_pdf(3), {}, file);
    numerel::RequestWrapper request;
    BuildStampRequest(settings, platform::bytes_to_utf16(file.native()), 3, request);
    const numerel::ResponseWrapper stamped = Exchange(request);
    ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    EXPECT_EQ(stamped.stamp().page_stamped_count(), 1u);
    numerel::RequestWrapper save;
    save.set_uri("/nmv/save");
    ASSERT_TRUE(Exchange(save).has_save());
    settings.Context().NextDocument();

    EXPECT_NE(PageText(file, 1).find(first), std::string::npos);
    for (int page : {2, 3}) EXPECT_EQ(PageText(file, page).find("ABC"), std::string::npos) << page;
    EXPECT_EQ(InfoValue(file, "vkmt_bates_NumBegin"), begin);
    EXPECT_EQ(InfoValue(file, "vkmt_bates_NumEnd"), end);
  }
}

}  // namespace
}  // namespace numdesk
