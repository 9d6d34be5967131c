// The debug form that log lines show of whole requests and responses.
#include "server/debug_form.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "protoc_runner.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"
#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

// Every message in the debug form ends with this text as long as it has no unknown fields and no
// size has been computed for it.
constexpr const char* kNoSpecialFields =
    "special_fields: SpecialFields { unknown_fields: {}, cached_size: 0 }";

TEST(DebugForm, ShowsEveryFieldTheOneofMemberAndAbsentMessages) {
  numerel::RequestWrapper request;
  request.set_id("1");
  request.set_uri("/nmv/count\"pages\"");
  *request.mutable_count_pages()->mutable_file_path() = os_string_from_path("a");
  // In the expected fmt strings, doubled braces are literal braces and {0} repeats the
  // special-fields text once per message level. The quotes inside the uri appear escaped.
  EXPECT_EQ(debug_form(request),
            fmt::format("RequestWrapper {{ id: \"1\", uri: \"/nmv/count\\\"pages\\\"\", request: "
                        "Some(CountPages(CountPagesRequest {{ file_path: Some(OsString {{ chars: "
                        "[97], {0} }}), {0} }})), {0} }}",
                        kNoSpecialFields));

  numerel::ResponseWrapper response;
  // Calling mutable_undo_dir alone selects the oneof member. It shows as Some(UndoDir(...)), and
  // its own unset field shows as None.
  response.mutable_undo_dir();
  EXPECT_EQ(debug_form(response),
            fmt::format("ResponseWrapper {{ request_id: \"\", response: Some(UndoDir("
                        "GetUndoDirResponse {{ undo_dir: None, {0} }})), {0} }}",
                        kNoSpecialFields));

  EXPECT_EQ(debug_form(numerel::SaveResponse()),
            fmt::format("SaveResponse {{ {} }}", kNoSpecialFields));
}

TEST(DebugForm, ShowsDefaultsUnnamedEnumerationValuesListsAndMaps) {
  numerel::StampSpec spec;
  // The number 7 has no name in the enumeration, so the debug form shows the bare number. Every
  // field at its default still appears.
  spec.set_location(static_cast<numerel::Location>(7));
  EXPECT_EQ(debug_form(spec),
            fmt::format("StampSpec {{ text: \"\", location: 7, font_size_in_points: 0, "
                        "distance_in_points: 0, dodge: false, {} }}",
                        kNoSpecialFields));

  const Error error = Error::with_note(numerel::NotFound, "message", "line\r\n");
  EXPECT_EQ(
      error.debug(),
      fmt::format("Error {{ error_code: NotFound, notes: {{\"message\": \"line\\r\\n\"}}, {} }}",
                  kNoSpecialFields));
}

TEST(DebugForm, ShowsUnknownFieldsAndTheCachedSize) {
  // uri "a", then field 1 as a varint and field 9 as a 32-bit value.
  auto request = testing::decode<numerel::RequestWrapper>(
      testing::bytes({0x12, 0x01, 0x61, 0x08, 0x05, 0x4D, 0x01, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(request);
  // compute_size stores 10, the number of bytes decoded (3 for the uri, 2 for the varint, 5 for
  // the fixed32). The debug form then shows that as cached_size.
  compute_size(*request);
  EXPECT_EQ(debug_form(*request),
            "RequestWrapper { id: \"\", uri: \"a\", request: None, special_fields: SpecialFields "
            "{ unknown_fields: {1: [Varint(5)], 9: [Fixed32(1)]}, cached_size: 10 } }");
}

}  // namespace
}  // namespace numerlib::server
