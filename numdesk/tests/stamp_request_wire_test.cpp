// The built requests as protoc, an independent reader, sees them against both copies of the
// schema, and the bytes that carry paths and texts.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf8.hpp"
#include "protoc_runner.hpp"
#include "protocol/os_string_units.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

using numerlib::testing::bytes;
using numerlib::testing::desktop_schema_dir;
using numerlib::testing::engine_schema_dir;
using numerlib::testing::protoc_decode;

// The engine's schema and the desktop's copy; found at run time, not at test discovery.
std::vector<std::filesystem::path> Schemas() { return {engine_schema_dir(), desktop_schema_dir()}; }

std::string BuiltRequest(StampSettings& settings, const std::string& path, int pages) {
  numerel::RequestWrapper request;
  BuildStampRequest(settings, platform::bytes_to_utf16(path), pages, request);
  return request.SerializeAsString();
}

// The desktop's classes come from its own copy, which lacks the members only the engine has.
TEST(StampRequestWire, ClassesComeFromTheDesktopCopy) {
  const auto* wrapper = numerel::RequestWrapper::descriptor();
  EXPECT_EQ(wrapper->FindFieldByName("parse_stamp"), nullptr);
  EXPECT_EQ(wrapper->file()->FindMessageTypeByName("WebStampRequest"), nullptr);
  const auto* chars = numerel::OsString::descriptor()->FindFieldByName("chars");
  ASSERT_NE(chars, nullptr);
  EXPECT_TRUE(chars->is_packed());
}

TEST(StampRequestWire, BothSchemasReadThePartsExample) {
  StampOptions options = BatesOptions("ABC000001");
  options.alternate = true;
  options.page_label_pattern = "[bates-number]";
  StampSettings settings(options);
  const std::string wire = BuiltRequest(settings, "/d/a.pdf", 2);
  // BottomCenter and false are defaults and are not written.
  const std::string expected = R"(uri: "/nmv/stamp"
stamp {
  file_path {
    chars: 47
    chars: 100
    chars: 47
    chars: 97
    chars: 46
    chars: 112
    chars: 100
    chars: 102
  }
  stamp_specs {
    text: "ABC000001"
    location: BottomRight
    font_size_in_points: 12
    distance_in_points: 18
  }
  stamp_specs {
    text: "ABC000002"
    location: BottomLeft
    font_size_in_points: 12
    distance_in_points: 18
  }
  page_labels {
    label: "1"
  }
  page_labels {
    label: "2"
  }
  font: "Times-Roman"
  vkmt_bates_num_begin: "1"
  vkmt_bates_num_end: "2"
}
)";
  for (const auto& schema : Schemas())
    EXPECT_EQ(protoc_decode("numerel.RequestWrapper", wire, schema), expected) << schema;
}

TEST(StampRequestWire, BottomCentreAndFirstPagesOnlyAsTheSchemasReadThem) {
  StampOptions options = BatesOptions("X-[bates-number:0100]");
  options.location_bits = kLocationBottom;
  options.first_pages_only = true;
  options.dodge = true;
  options.font_index = 9;
  StampSettings settings(options);
  BuiltRequest(settings, "/d/a.pdf", 4);  // takes Bates number 100 only
  const std::string wire = BuiltRequest(settings, "/b", 2);
  const std::string expected = R"(uri: "/nmv/stamp"
stamp {
  file_path {
    chars: 47
    chars: 98
  }
  stamp_specs {
    text: "X-0101"
    font_size_in_points: 12
    distance_in_points: 18
    dodge: true
  }
  font: "Courier-Bold"
  vkmt_bates_num_begin: "0101"
  vkmt_bates_num_end: "0101"
}
)";
  for (const auto& schema : Schemas())
    EXPECT_EQ(protoc_decode("numerel.RequestWrapper", wire, schema), expected) << schema;
}

// Paths go as their UTF-16 units, packed into one length-delimited field; a byte that is not
// UTF-8 travels as its lone surrogate, so the engine gets the very same file name back.
TEST(StampRequestWire, PathUnitsArePacked) {
  struct Case {
    std::string path;
    std::string os_string;
  };
  for (const Case& c : {
           Case{"/a", bytes({0x0A, 0x02, 0x2F, 0x61})},
           // é is U+00E9; 0xFF becomes U+DCFF.
           Case{"/\xC3\xA9\xFF", bytes({0x0A, 0x06, 0x2F, 0xE9, 0x01, 0xFF, 0xB9, 0x03})},
           // U+1F600 as a surrogate pair D83D DE00.
           Case{"\xF0\x9F\x98\x80", bytes({0x0A, 0x06, 0xBD, 0xB0, 0x03, 0x80, 0xBC, 0x03})},
           Case{"", ""},
       }) {
    EXPECT_EQ(ToOsString(platform::bytes_to_utf16(c.path)).SerializeAsString(), c.os_string)
        << c.path;
    StampSettings settings(BatesOptions("ABC000001"));
    numerel::RequestWrapper request;
    BuildStampRequest(settings, platform::bytes_to_utf16(c.path), 1, request);
    const std::string file_path = request.stamp().file_path().SerializeAsString();
    EXPECT_EQ(file_path, c.os_string) << c.path;
  }
}

TEST(StampRequestWire, AccentedBatesTextArrivesByteIdentical) {
  const std::string text =
      "Pi\xC3\xA8"
      "ce \xE2\x82\xAC ABC000001";  // "Pièce € ABC000001"
  StampOptions options = BatesOptions(text);
  options.page_label_pattern = "\xC3\x89 [bates-number]";  // "É 1"
  StampSettings settings(options);
  const std::string wire = BuiltRequest(settings, "/d/a.pdf", 1);
  // StampSpec.text: tag 0x0A, the length, the very bytes of the Bates text.
  EXPECT_NE(wire.find(bytes({0x0A, static_cast<int>(text.size())}) + text), std::string::npos);
  for (const auto& schema : Schemas()) {
    const std::string decoded = protoc_decode("numerel.RequestWrapper", wire, schema);
    EXPECT_NE(decoded.find(R"(text: "Pi\303\250ce \342\202\254 ABC000001")"), std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find(R"(label: "\303\211 1")"), std::string::npos) << decoded;
  }
}

}  // namespace
}  // namespace numdesk
