// The one-line text form, checked against protoc: the text read back by `protoc --encode` must
// give the very bytes that the engine writes for the message.
#include "server/text_form.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "protoc_runner.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"
#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

using testing::encode;

// Puts value under the note key "message", which is the key the expected texts below show.
numerel::Error error_with_note(numerel::ErrorCode code, std::string value) {
  return Error::with_note(code, "message", std::move(value)).message();
}

// Each case checks the exact one-line text, then checks that protoc, reading that text against the
// engine's schema, writes the same bytes the engine writes. The text must therefore carry every
// field the encoding does and nothing more.
TEST(TextForm, PrintsEveryKindOfFieldAsProtocReadsIt) {
  numerel::StampSpec spec;
  spec.set_text("ABC 7");
  spec.set_location(numerel::TopLeft);
  spec.set_font_size_in_points(12.5f);
  spec.set_dodge(true);

  // Location 7 has no name and prints as a number, the NaN prints as nan, and 0.1f prints as 0.1.
  // Read back by protoc, each must give the same bytes as before.
  numerel::StampSpec odd_spec;
  odd_spec.set_location(static_cast<numerel::Location>(7));
  odd_spec.set_font_size_in_points(std::numeric_limits<float>::quiet_NaN());
  odd_spec.set_distance_in_points(0.1f);

  numerel::ResponseWrapper save;
  save.set_request_id("1");
  save.mutable_save();

  numerel::UndoResponse undo;
  *undo.mutable_new_file_path() = os_string_from_path("C:\xF0\x9F\x98\x80");

  // A map entry with an empty key and an empty path, plus one empty repeated path. Both print as
  // empty braces, because a present message is printed even when it holds nothing.
  numerel::InitializeFontsRequest fonts;
  (*fonts.mutable_ttf_path())[""];
  fonts.add_ttc_path();

  // The second label is empty and still prints, as page_labels {}.
  numerel::StampRequest stamp;
  stamp.add_page_labels()->set_label("i");
  stamp.add_page_labels();
  stamp.set_font("Courier");

  // Non-ASCII bytes come out as octal escapes, as in caf\303\251. So do control bytes that lack a
  // named escape, such as \001 and \177. The tab, carriage return, quotes and backslash take their
  // named escapes.
  const struct {
    const char* type;
    std::shared_ptr<google::protobuf::Message> message;
    std::string text;
  } cases[] = {
      {"numerel.Error", std::make_shared<numerel::Error>(), ""},
      {"numerel.Error",
       std::make_shared<numerel::Error>(Error::from_code(numerel::UnknownFileFormat).message()),
       "error_code: UnknownFileFormat"},
      {"numerel.Error", std::make_shared<numerel::Error>(error_with_note(numerel::Corrupt, "a\nb")),
       R"(notes {key: "message" value: "a\nb"})"},
      {"numerel.Error",
       std::make_shared<numerel::Error>(error_with_note(numerel::NotFound, "caf\xC3\xA9")),
       R"(error_code: NotFound notes {key: "message" value: "caf\303\251"})"},
      {"numerel.Error", std::make_shared<numerel::Error>(error_with_note(numerel::Internal, "")),
       R"(error_code: Internal notes {key: "message" value: ""})"},
      {"numerel.Error",
       std::make_shared<numerel::Error>(
           error_with_note(numerel::Corrupt, "\t\r\"'\\\x01\x1F\x7F~ ")),
       R"(notes {key: "message" value: "\t\r\"\'\\\001\037\177~ "})"},
      {"numerel.StampSpec", std::make_shared<numerel::StampSpec>(spec),
       R"(text: "ABC 7" location: TopLeft font_size_in_points: 12.5 dodge: true)"},
      {"numerel.StampSpec", std::make_shared<numerel::StampSpec>(odd_spec),
       "location: 7 font_size_in_points: nan distance_in_points: 0.1"},
      {"numerel.ResponseWrapper", std::make_shared<numerel::ResponseWrapper>(save),
       R"(request_id: "1" save {})"},
      {"numerel.UndoResponse", std::make_shared<numerel::UndoResponse>(undo),
       "new_file_path {chars: 67 chars: 58 chars: 55357 chars: 56832}"},
      {"numerel.InitializeFontsRequest", std::make_shared<numerel::InitializeFontsRequest>(fonts),
       R"(ttc_path {} ttf_path {key: "" value {}})"},
      {"numerel.StampRequest", std::make_shared<numerel::StampRequest>(stamp),
       R"(page_labels {label: "i"} page_labels {} font: "Courier")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_form(*c.message), c.text);
    // protoc_encode uses the engine's schema by default.
    EXPECT_EQ(testing::protoc_encode(c.type, text_form(*c.message)), encode(*c.message));
  }
}

// -0.0 is left out like 0.0, while -1.5 keeps its sign.
TEST(TextForm, LeavesOutANegativeZero) {
  numerel::StampSpec spec;
  spec.set_distance_in_points(-0.0f);
  spec.set_font_size_in_points(-1.5f);
  EXPECT_EQ(text_form(spec), "font_size_in_points: -1.5");
}

// with_note gives the first entry, under "explanation". The expected text follows error.notes() in
// the map's own iteration order, so the test holds whatever order the map keeps.
TEST(TextForm, PrintsEveryMapEntryInTheMapsOwnOrder) {
  numerel::Error error = Error::with_note(numerel::BadRequest, "explanation", "x").message();
  (*error.mutable_notes())["message"] = "y";
  (*error.mutable_notes())["uri"] = "/z";
  const std::string text = text_form(error);

  std::vector<std::string> entries;
  for (const auto& [key, value] : error.notes())
    entries.push_back(fmt::format("notes {{key: \"{}\" value: \"{}\"}}", key, value));
  EXPECT_EQ(text, fmt::format("error_code: BadRequest {}", fmt::join(entries, " ")));

  // Read back through protoc and the engine, the text must give a message equal to the original.
  const auto read = testing::decode<numerel::Error>(testing::protoc_encode("numerel.Error", text));
  ASSERT_TRUE(read);
  EXPECT_TRUE(testing::equal(*read, error));
}

}  // namespace
}  // namespace numerlib::server
