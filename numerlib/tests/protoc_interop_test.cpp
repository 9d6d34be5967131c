// protoc, an independent reader and writer of the schema, agrees with the engine's encoding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protoc_runner.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"
#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

using testing::bytes;
using testing::decode;
using testing::encode;

// Each response is encoded by the engine and decoded by protoc against the engine's schema.
// protoc's text must match exactly, so every field has to arrive under the number and wire type
// that protoc expects for it.
TEST(ProtocInterop, ProtocDecodesTheResponsesTheEngineWrites) {
  numerel::ResponseWrapper error;
  error.set_request_id("7");
  *error.mutable_error() = Error::with_note(numerel::NotFound, "message", "gone\r\n").message();

  // The path holds one four-byte UTF-8 sequence after "C:". The expected text shows it as the two
  // units 55357 and 56832, so a character that needs four UTF-8 bytes becomes two units.
  numerel::ResponseWrapper undo;
  undo.set_request_id("8");
  *undo.mutable_undo()->mutable_new_file_path() = os_string_from_path("C:\xF0\x9F\x98\x80");

  numerel::ResponseWrapper stamp;
  stamp.set_request_id("9");
  stamp.mutable_stamp()->set_page_count(3);
  stamp.mutable_stamp()->set_page_stamped_count(2);

  // No request id is set, so protoc prints no request_id line. mutable_save alone still makes the
  // member present, and protoc shows it as an empty save block.
  numerel::ResponseWrapper save;
  save.mutable_save();

  // Each expected text is protoc's multi-line form with two-space indents. The carriage return and
  // newline in the note come back escaped.
  const struct {
    const numerel::ResponseWrapper& message;
    const char* decoded;
  } cases[] = {
      {error,
       "request_id: \"7\"\n"
       "error {\n  error_code: NotFound\n  notes {\n    key: \"message\"\n"
       "    value: \"gone\\r\\n\"\n  }\n}\n"},
      {undo,
       "request_id: \"8\"\n"
       "undo {\n  new_file_path {\n    chars: 67\n    chars: 58\n    chars: 55357\n"
       "    chars: 56832\n  }\n}\n"},
      {stamp, "request_id: \"9\"\nstamp {\n  page_count: 3\n  page_stamped_count: 2\n}\n"},
      {save, "save {\n}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::protoc_decode("numerel.ResponseWrapper", encode(c.message)), c.decoded);
  }
  // The raw decoding shows each unit as a field of its own: the unpacked form.
  EXPECT_EQ(testing::protoc_decode_raw(encode(undo)),
            "1: \"8\"\n4 {\n  1 {\n    1: 67\n    1: 58\n    1: 55357\n    1: 56832\n  }\n}\n");
}

// Given the desktop's copy, protoc writes the four path units as one packed run, a form the engine
// never writes itself. The engine must still read it.
TEST(ProtocInterop, TheDesktopsSchemaWritesPathsPackedAndTheEngineReadsThem) {
  const std::string packed =
      testing::protoc_encode("numerel.UndoRequest", "file_path { chars: [67, 58, 92, 97] }",
                             testing::desktop_schema_dir());
  // 0x0A 0x06 opens file_path (field 1, six bytes). Inside it, 0x0A 0x04 is the packed run of four
  // one-byte varints: 67, 58, 92 and 97.
  EXPECT_EQ(packed, bytes({0x0A, 0x06, 0x0A, 0x04, 0x43, 0x3A, 0x5C, 0x61}));
  const auto read = decode<numerel::UndoRequest>(packed);
  ASSERT_TRUE(read);
  // path_from_os_string turns the units 67, 58, 92, 97 back into C:\a.
  EXPECT_EQ(path_from_os_string(read->file_path()), "C:\\a");
}

TEST(ProtocInterop, RequestsEncodedByProtocParse) {
  const std::string stamp_text = R"(
    id: "42" uri: "/nmv/stamp"
    stamp {
      file_path { chars: [47, 100, 246] }
      stamp_specs { text: "ABC0001" location: TopRight font_size_in_points: 12.5
                    distance_in_points: 36 dodge: true }
      stamp_specs { text: "ABC0002" }
      page_labels { label: "ABC0001" }
      font: "Times-Roman" vkmt_bates_num_begin: "ABC0001" vkmt_bates_num_end: "ABC0002"
    })";
  numerel::RequestWrapper expected;
  expected.set_id("42");
  expected.set_uri("/nmv/stamp");
  auto& stamp = *expected.mutable_stamp();
  *stamp.mutable_file_path() = os_string_from_path("/d\xC3\xB6");
  auto& first = *stamp.add_stamp_specs();
  first.set_text("ABC0001");
  first.set_location(numerel::TopRight);
  // 12.5 is exact as a float, so protoc's parse of the text and this literal give the same bits.
  first.set_font_size_in_points(12.5f);
  first.set_distance_in_points(36.0f);
  first.set_dodge(true);
  stamp.add_stamp_specs()->set_text("ABC0002");
  stamp.add_page_labels()->set_label("ABC0001");
  stamp.set_font("Times-Roman");
  stamp.set_vkmt_bates_num_begin("ABC0001");
  stamp.set_vkmt_bates_num_end("ABC0002");

  // The text is encoded with the desktop's copy, so the path units arrive packed. The engine reads
  // the bytes and must rebuild exactly the hand-built message above.
  const auto from_desktop = decode<numerel::RequestWrapper>(
      testing::protoc_encode("numerel.RequestWrapper", stamp_text, testing::desktop_schema_dir()));
  ASSERT_TRUE(from_desktop);
  EXPECT_TRUE(testing::equal(*from_desktop, expected)) << from_desktop->DebugString();

  // ttc_path is repeated, and ttf_path is a map from a font name to a path; each gets its own
  // checks below.
  const auto fonts =
      decode<numerel::RequestWrapper>(testing::protoc_encode("numerel.RequestWrapper",
                                                             R"(uri: "/nmv/initialize_fonts"
         initialize_fonts { ttc_path { chars: [47, 116] }
                            ttf_path { key: "Courier" value { chars: [67] } }
                            ttf_path { key: "Helvetica" value { chars: [65] } } })",
                                                             testing::desktop_schema_dir()));
  ASSERT_TRUE(fonts);
  const auto& initialize = fonts->initialize_fonts();
  ASSERT_EQ(initialize.ttc_path_size(), 1);
  EXPECT_EQ(path_from_os_string(initialize.ttc_path(0)), "/t");
  // There are two entries because the two keys differ.
  ASSERT_EQ(initialize.ttf_path().size(), 2U);
  EXPECT_EQ(path_from_os_string(initialize.ttf_path().at("Courier")), "C");
  EXPECT_EQ(path_from_os_string(initialize.ttf_path().at("Helvetica")), "A");

  // A member that only the engine's copy declares reads as that member.
  const auto engine_only = decode<numerel::RequestWrapper>(testing::protoc_encode(
      "numerel.RequestWrapper", R"(append_zip { send_zip: true file_name: "z" })"));
  // Here protoc_encode uses its default, the engine's folder, because only that copy declares
  // append_zip.
  ASSERT_TRUE(engine_only);
  EXPECT_TRUE(engine_only->append_zip().send_zip());
  EXPECT_EQ(engine_only->append_zip().file_name(), "z");
}

}  // namespace
}  // namespace numerlib::server
