// The decoding stages, one filter at a time, on hand-made data.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "cos/adler32.hpp"
#include "cos/deflate.hpp"
#include "decode_helpers.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::decode;
using quirepdf::testing::Decoded;
using quirepdf::testing::from_hex;
using Strings = std::vector<std::string>;
using namespace std::string_literals;

struct Case {
  std::string input;
  Decoded expected;
  Strings logged = {};  // at warn and error level, any target
};

Strings warnings_and_errors(const Capture& capture) {
  Strings lines = capture.messages(Level::Error);
  for (const std::string& line : capture.messages(Level::Warn)) lines.push_back(line);
  return lines;
}

void check(std::string_view dictionary, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Capture capture;
    EXPECT_EQ(decode(dictionary, c.input), c.expected) << dictionary << " " << c.input;
    EXPECT_EQ(warnings_and_errors(capture), c.logged) << dictionary << " " << c.input;
  }
}

TEST(HexFilter, DigitsWhiteSpaceAndEnd) {
  check("<</Filter /ASCIIHexDecode>>",
        {
            {"61 62 6>", {"ab\x60", ""}},
            {"6162>6364", {"ab", ""}},
            {"61x62", {"ab", ""}, {"Bad character found in ASCIIHexDecode stream: 120"}},
            {"4a\0\t\n\f\r 4B6"s, {"JK\x60", ""}},
            {"fF\xE9", {"\xFF", ""}, {"Bad character found in ASCIIHexDecode stream: 233"}},
            {">61", {"", ""}},
            {"", {"", ""}},
        });
}

TEST(RunLengthFilter, RunsAndTheirEnds) {
  check("<</Filter /RunLengthDecode>>",
        {
            {"\x02" "abc\xFE" "x\x80", {"abcxxx", ""}},
            {"\x81z\x80", {std::string(128, 'z'), ""}},
            {"\x00" "a\x80\x00" "b"s, {"a", ""}},   // nothing after the end mark
            {"\x01" "ab", {"ab", ""}},           // no end mark: the data end it
            {"\xFF", {"", ""}},                // a repeat without its byte
            {"\x05" "ab", {"", ""}, {"RunLengthDecode data end within a run"}},
            {"", {"", ""}},
        });
}

TEST(Ascii85Filter, GroupsZerosAndEnd) {
  check("<</Filter /ASCII85Decode>>",
        {
            {"G^4T~>", {"xyz", ""}},
            {"z", {std::string(4, '\0'), ""}},
            {"G~>", {"", ""}},
            {"G^~>", {"x", ""}},
            {"9j q\no^\0G^"s, {"Man x", ""}},
            // "z" inside a group gives its zeros at once and leaves the group alone.
            {"9jqzo^~>", {std::string(4, '\0') + "Man ", ""}},
            {"G^4T~G^", {"xyz", ""}},
            {"s8W-!", {"\xFF\xFF\xFF\xFF", ""}},
            {"uuuuu", {"\x08\x78\x0E\xC4", ""}},  // modulo 2^32
            {"{", {"", "Invalid character in ASCII85 stream: { (0x7b)"}},
            {"9jqo^\xE9", {"Man ", "Invalid character in ASCII85 stream: \xC3\xA9 (0xe9)"}},
        });
}

// Packs (code, width) pairs most significant bit first.
std::string pack_codes(std::initializer_list<std::pair<unsigned, unsigned>> codes) {
  std::string bytes;
  std::uint32_t bits = 0;
  unsigned count = 0;
  for (auto [code, width] : codes) {
    bits = (bits << width) | code;
    count += width;
    while (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  if (count > 0) bytes.push_back(static_cast<char>((bits << (8 - count)) & 0xFF));
  return bytes;
}

TEST(LzwFilter, DecodesCodesAndKeepsGoingAfterEndOfData) {
  check("<</Filter /LZWDecode>>",
        {
            // The example of the PDF standard: 256 45 258 258 65 259 66 257.
            {from_hex("800B6050220C0C8501"), {"-----A---B", ""}},
            // 257 gives nothing and does not stop the decoder.
            {pack_codes({{256, 9}, {65, 9}, {257, 9}, {66, 9}, {258, 9}}), {"ABAB", ""}},
            // A code that is not yet defined fails after the bytes before it.
            {pack_codes({{256, 9}, {65, 9}, {300, 9}}), {"A", "invalid LZW code 300"}},
            {pack_codes({{256, 9}, {258, 9}}), {"", "invalid LZW code 258 after a clear"}},
            // A clear in the middle starts a new table: 258 is then the code being defined
            // (C + C), no longer A + B.
            {pack_codes({{65, 9}, {66, 9}, {256, 9}, {67, 9}, {258, 9}}), {"ABCCC", ""}},
            {"", {"", ""}},
        });
}

// Code 65, then 66 for as long as codes are 9 bits wide, then 65 and 257 at 10 bits: where the
// width grows tells early change apart from late change.
std::string codes_until_width_grows(unsigned early) {
  std::string bytes;
  std::uint64_t bits = 0;
  unsigned count = 0;
  auto put = [&](unsigned code, unsigned width) {
    bits = (bits << width) | code;
    count += width;
    while (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  };
  // The encoder adds a table entry with every code. Without early change it widens once the
  // code it may send next (its newest entry) no longer fits in 9 bits, with it one code sooner.
  put(65, 9);
  unsigned next_entry = 259;
  while (next_entry + early < 513) {
    put(66, 9);
    ++next_entry;
  }
  put(65, 10);
  put(257, 10);
  if (count > 0) bytes.push_back(static_cast<char>((bits << (8 - count)) & 0xFF));
  return bytes;
}

TEST(LzwFilter, EarlyChangeWidensOneCodeSooner) {
  for (unsigned early : {0U, 1U}) {
    const std::string dictionary =
        "<</Filter /LZWDecode /DecodeParms <</EarlyChange " + std::to_string(early) + ">>>>";
    const Decoded decoded = decode(dictionary, codes_until_width_grows(early));
    EXPECT_EQ(decoded.error, "") << early;
    EXPECT_EQ(decoded.bytes, "A" + std::string(early == 1 ? 253 : 254, 'B') + "A") << early;
    // Read with the other setting, the same codes come out wrong.
    const std::string other =
        "<</Filter /LZWDecode /DecodeParms <</EarlyChange " + std::to_string(1 - early) + ">>>>";
    EXPECT_NE(decode(other, codes_until_width_grows(early)), decoded) << early;
  }
}

// A zlib stream of one stored block holding "hello".
const std::string kStoredHello = from_hex(
    "7801"
    "010500faff"
    "68656c6c6f"
    "062c0215");

TEST(FlateFilter, HeaderChecks) {
  check("<</Filter /FlateDecode>>",
        {
            {"", {"", "setup: failed to fill whole buffer"}},
            {"\x78", {"", "setup: failed to fill whole buffer"}},
            {from_hex("7800"),
             {"",
              "setup: Inconsistent ZLIB check bits: `CMF(120) * 256 + FLG(0)` must be a multiple "
              "of 31"}},
            {from_hex("7709"),
             {"", "setup: Compression methods other than DEFLATE(8) are unsupported: method=7"}},
            {from_hex("881c"), {"", "setup: CINFO above 7 are not allowed: value=8"}},
            {from_hex("78bb0102abcd"),
             {"", "setup: Preset dictionaries are not supported: dictionary_id=0x102ABCD"}},
            {from_hex("78bb01"), {"", "setup: failed to fill whole buffer"}},
        });
}

// Against zlib's own: lengths around the 16-byte blocks and the runs after which the sums
// are reduced, the largest bytes (the sums' worst case), and checksums carried on.
TEST(Adler32, SameAsZlib) {
  std::vector<unsigned char> bytes(3 * 5552 + 40);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<unsigned char>(state >> 16);
  }
  const std::vector<unsigned char> largest(bytes.size(), 0xFF);
  for (const auto* data :
       std::initializer_list<const std::vector<unsigned char>*>{&bytes, &largest}) {
    for (const std::size_t length : std::initializer_list<std::size_t>{
             0, 1, 15, 16, 17, 31, 100, 5551, 5552, 5553, 5568, 11104, 11121, data->size()}) {
      for (const std::uint32_t start : {1U, 0xFFF0FFF0U, 0x12345678U}) {
        const auto expected =
            static_cast<std::uint32_t>(adler32(start, data->data(), static_cast<uInt>(length)));
        EXPECT_EQ(adler32_update(start, std::span(data->data(), length)), expected)
            << length << " " << start << " " << (data == &largest);
      }
    }
  }
}

TEST(FlateFilter, ChecksumAndEarlyEnd) {
  const std::string early = "Unexpected end of stream in flate filter.";
  check("<</Filter /FlateDecode>>",
        {
            {kStoredHello, {"hello", ""}},
            // Cut inside the data: the bytes decoded so far, then the end, logged once.
            {kStoredHello.substr(0, 10), {"hel", ""}, {early}},
            {kStoredHello.substr(0, 5), {"", ""}, {early}},
            // Without the checksum, or with part of it: all the bytes.
            {kStoredHello.substr(0, 12), {"hello", ""}, {early}},
            {kStoredHello.substr(0, 14), {"hello", ""}, {early}},
            {kStoredHello.substr(0, 15) + "\x16",
             {"hello", "Adler32 checksum mismatched: value=103547413, expected=103547414"}},
            // Bytes after the checksum are ignored.
            {kStoredHello + "junk", {"hello", ""}},
            {from_hex("7801") + "\x07", {"", "invalid block type"}},
            // A bad block after a good one: the good block's bytes come first.
            {from_hex("7801"
                      "000500faff"
                      "68656c6c6f"
                      "07"),
             {"hello", "invalid block type"}},
        });
}

// zlib's own one-shot compression, with Huffman tables of its own choosing.
std::string zlib_compressed(const std::string& data) {
  std::string out(compressBound(static_cast<uLong>(data.size())), '\0');
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), Z_BEST_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

// Decoders are kept by the thread and reset for the next stream: a stream must decode the same
// whatever the streams before it did (ended, failed, cut short), also while another is open.
TEST(FlateFilter, DecodersStartAfreshForEveryStream) {
  std::string text;
  for (int line = 0; line < 2000; ++line) text += "(Line " + std::to_string(line) + ") '\n";
  const std::string big = zlib_compressed(text);
  const std::string small = zlib_compressed("BT /F1 12 Tf (ACME000001) Tj ET");
  const std::string corrupt = from_hex("7801") + "\x07";
  // Cut in half, the stream gives what a fresh decoder gives of that half.
  const std::size_t cut_at = decode("<</Filter /FlateDecode>>", big.substr(0, big.size() / 2)).bytes.size();
  ASSERT_GT(cut_at, 0U);
  ASSERT_LT(cut_at, text.size());
  const std::vector<std::pair<std::string, Decoded>> streams{
      {big, {text, ""}},
      {big.substr(0, big.size() / 2), {text.substr(0, cut_at), ""}},
      {corrupt, {"", "invalid block type"}},
      {small, {"BT /F1 12 Tf (ACME000001) Tj ET", ""}},
      {kStoredHello, {"hello", ""}},
      {big, {text, ""}},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& [raw, expected] : streams)
      EXPECT_EQ(decode("<</Filter /FlateDecode>>", raw), expected) << round << " " << raw.size();

  // Two open at once, read in turns.
  quirepdf::testing::FakeStore store;
  auto chain = filter_chain(store, quirepdf::testing::parse_dictionary("<</Filter /FlateDecode>>"));
  ASSERT_TRUE(chain);
  SliceReader first_raw(big);
  SliceReader second_raw(small);
  auto first = open_decoder(*chain, first_raw, kMaxDecodedStreamBytes);
  auto second = open_decoder(*chain, second_raw, kMaxDecodedStreamBytes);
  ASSERT_TRUE(first && second);
  std::string first_out;
  std::string second_out;
  std::array<char, 100> piece{};
  for (bool more = true; more;) {
    auto from_first = (*first)->read(piece);
    ASSERT_TRUE(from_first);
    first_out.append(piece.data(), *from_first);
    auto from_second = (*second)->read(piece);
    ASSERT_TRUE(from_second);
    second_out.append(piece.data(), *from_second);
    more = *from_first > 0 || *from_second > 0;
  }
  EXPECT_EQ(first_out, text);
  EXPECT_EQ(second_out, "BT /F1 12 Tf (ACME000001) Tj ET");
}

// The compressor is kept and reset between uses: each result must still equal zlib's one-shot
// compression of its own input, whatever came before it.
std::string inflated(const std::string& compressed, std::size_t size) {
  std::string out(size + 1, '\0');
  uLongf out_size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK)
    return "not a zlib stream";
  out.resize(out_size);
  return out;
}

// The compressor is kept between uses: what it gives for some data must not depend on what it
// compressed before, in either order, nor on the size class of the data before.
TEST(Deflate, EveryUseStartsAfresh) {
  const std::vector<std::string> inputs = {"", "q 1 0 0 1 10 10 cm Q\n",
                                           std::string(100000, 'x') + "end",
                                           "BT /F1 12 Tf (again) Tj ET", std::string(300, 'y')};
  std::vector<std::string> forward;
  for (const std::string& input : inputs) {
    auto compressed = deflate_bytes(input);
    ASSERT_TRUE(compressed) << input.size();
    EXPECT_EQ(inflated(*compressed, input.size()), input) << input.size();
    forward.push_back(*compressed);
  }
  for (std::size_t i = inputs.size(); i-- > 0;) {
    auto compressed = deflate_bytes(inputs[i]);
    ASSERT_TRUE(compressed) << inputs[i].size();
    EXPECT_EQ(*compressed, forward[i]) << inputs[i].size();
  }
}

// Data under 256 bytes is stored: a zlib header, one final stored block (header byte, length
// and its complement) and the checksum around the bytes as they are. From 256 bytes on it is
// compressed.
TEST(Deflate, SmallDataIsStoredLargerCompressed) {
  for (const std::size_t size : {1u, 95u, 255u}) {
    const std::string input(size, 'a');
    auto compressed = deflate_bytes(input);
    ASSERT_TRUE(compressed) << size;
    ASSERT_EQ(compressed->size(), size + 11) << size;
    EXPECT_EQ(static_cast<unsigned char>((*compressed)[2]), 0x01) << size;  // final, stored
    EXPECT_EQ(compressed->substr(7, size), input) << size;
    EXPECT_EQ(inflated(*compressed, size), input) << size;
  }
  const std::string input(256, 'a');
  auto compressed = deflate_bytes(input);
  ASSERT_TRUE(compressed);
  EXPECT_LT(compressed->size(), 20u);
  EXPECT_EQ(inflated(*compressed, input.size()), input);
}

// Small data is stored byte for byte as zlib itself stores it at level 0 with its smallest
// window, which earlier saves wrote: stamped files stay the same.
TEST(Deflate, StoredDataIsZlibsOwnStoring) {
  const auto zlib_stored = [](const std::string& input) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_NO_COMPRESSION, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  };
  std::string mixed;
  for (int i = 0; i < 255; ++i) mixed += static_cast<char>(i * 37);
  for (const std::string& input :
       {std::string(), std::string("q\n"), std::string(95, 'a'), mixed.substr(0, 200), mixed}) {
    auto stored = deflate_bytes(input);
    ASSERT_TRUE(stored) << input.size();
    EXPECT_EQ(*stored, zlib_stored(input)) << input.size();
  }
}

TEST(PngPredictor, RowsOfNoneSubAndUp) {
  check("<</Filter /ASCIIHexDecode /DecodeParms <</Predictor 12 /Columns 2>>>>",
        {
            {"02 0102 02 0304", {from_hex("01020406"), ""}},
            {"01 0501", {from_hex("0506"), ""}},
            {"00 0102 01 ffff 02 0101", {from_hex("0102fffe00ff"), ""}},
            // The data may end in the middle of a row, or right after a filter-type byte.
            {"02 0102 02 03", {from_hex("010204"), ""}},
            {"00 0102 03", {from_hex("0102"), ""}},
        });
  // Rows without data bytes give nothing.
  check("<</Filter /ASCIIHexDecode /DecodeParms <</Predictor 12 /Columns 0>>>>",
        {{"0001 0203", {"", ""}}});
  // Without /Columns a row holds one byte.
  check("<</Filter /ASCIIHexDecode /DecodeParms <</Predictor 10>>>>",
        {{"0205 0201 0101", {from_hex("050601"), ""}}});
}

TEST(PngPredictor, UnknownRowTypeFailsAfterEarlierRows) {
  check("<</Filter /ASCIIHexDecode /DecodeParms <</Predictor 12 /Columns 2>>>>",
        {
            {"00 0102 03 0102", {from_hex("0102"), "other error"}, {"unimplemented PNG decoder 3"}},
            {"04 01", {"", "other error"}, {"unimplemented PNG decoder 4"}},
        });
}

}  // namespace
}  // namespace quirepdf::cos
