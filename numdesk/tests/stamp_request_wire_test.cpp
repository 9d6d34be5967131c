// The built requests as protoc, an independent reader, sees them against both copies of the
// schema, and the bytes that carry paths and texts.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/frame.hpp"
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

// The frame of the request as it leaves, whole.
std::string Frame(StampSettings& settings, const std::string& path, int pages) {
  const FramedRequest request = settings.BuildStampRequest(platform::bytes_to_utf16(path), pages);
  std::string frame;
  for (const std::string_view part : request.Parts()) frame += part;
  return frame;
}

// The message as it leaves: the frame after its length.
std::string BuiltRequest(StampSettings& settings, const std::string& path, int pages) {
  return Frame(settings, path, pages).substr(platform::kFrameHeaderSize);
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

// The request is written page by page, yet its frame is byte for byte what protobuf makes of
// the same message, built whole: for documents one after another, the numbers carried from
// one to the next, each page's own texts and sides, and a document whose pages fill more than
// one block of the writer.
TEST(StampRequestWire, TheFrameIsWhatProtobufWritesForTheWholeMessage) {
  struct Case {
    std::string bates_text;
    std::string label;
    bool alternate;
    bool first_pages_only;
    std::int64_t first_number;
  };
  for (const Case& c : {
           Case{"ABC000001", "", false, false, 1},
           Case{"[bates-number] p[page-number] of [page-count]", "[bates-number]", true, false,
                99'990},
           Case{"N[bates-number:00000] [file-name]", "Ex. [doc-number]-[page-number:00]", true,
                false, -3},
           Case{"[no-bates-number]CONFIDENTIAL", "[no-bates-number]", false, false, 1},
           Case{"ABC000001 [first-bates]-[last-bates]", "[bates-number:0000]", false, true, 42},
       }) {
    SCOPED_TRACE(c.bates_text);
    StampOptions options = BatesOptions(c.bates_text);
    options.page_label_pattern = c.label;
    options.alternate = c.alternate;
    options.first_pages_only = c.first_pages_only;
    options.location_bits = kLocationTop | kLocationLeft;
    StampSettings settings(options);
    settings.Context().SetNumber(TokenKind::kBatesNumber, c.first_number);
    for (const int pages : {3, 1, 70'000, 0, 2}) {
      const std::string frame =
          Frame(settings, "/d/\xC3\xA9t\xC3\xA9 " + std::to_string(pages), pages);
      settings.Context().NextDocument();
      numerel::RequestWrapper whole;
      ASSERT_TRUE(whole.ParseFromString(frame.substr(platform::kFrameHeaderSize))) << pages;
      EXPECT_EQ(whole.stamp().stamp_specs_size(), c.first_pages_only ? std::min(pages, 1) : pages);
      const auto expected = platform::frame_of(whole.SerializeAsString());
      ASSERT_TRUE(expected.has_value());
      EXPECT_TRUE(frame == *expected) << pages << " pages: the bytes differ";
    }
  }
}

}  // namespace
}  // namespace numdesk
