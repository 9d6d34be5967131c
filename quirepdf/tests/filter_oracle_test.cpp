// Our decoding against qpdf's: python3 makes encoded data with zlib, base64 and a small LZW
// encoder, pikepdf (qpdf) decodes it, and our filters must give the same bytes.
#include <sstream>

#include <gtest/gtest.h>

#include "decode_helpers.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::decode;
using quirepdf::testing::Decoded;
using quirepdf::testing::from_hex;
using quirepdf::testing::run_python;

// Prints one line per case: name, stream dictionary, encoded bytes and qpdf's decoding (both
// in hexadecimal), separated by tabs. It checks that qpdf gives back the original data, so a
// wrong encoder fails here rather than agreeing with a wrong decoder.
constexpr std::string_view kCases = R"PY(
import base64, random, zlib
import pikepdf

random.seed(1104)
text = b" ".join(b"%d 0 obj <</Type/Page/Parent 2 0 R/Contents %d 0 R>>" % (i, i + 1)
                 for i in range(1500))
noise = bytes(random.getrandbits(8) for _ in range(6000))
zeros = noise[:100] + bytes(40) + noise[100:200]

def lzw(data, early):
    out, state = bytearray(), {"bits": 0, "count": 0, "width": 9}
    def put(code):
        state["bits"] = (state["bits"] << state["width"]) | code
        state["count"] += state["width"]
        while state["count"] >= 8:
            state["count"] -= 8
            out.append((state["bits"] >> state["count"]) & 0xFF)
        state["bits"] &= (1 << state["count"]) - 1
    def added(table_size):
        # Widen once the newest code may not fit; early change one code sooner.
        if table_size + early > (1 << state["width"]) and state["width"] < 12:
            state["width"] += 1
    def reset():
        state["width"] = 9
        return {bytes([i]): i for i in range(256)}, 258
    table, size = reset()
    put(256)
    word = b""
    for byte in data:
        longer = word + bytes([byte])
        if longer in table:
            word = longer
            continue
        put(table[word])
        table[longer] = size
        size += 1
        added(size)
        word = bytes([byte])
        if size >= 4090:
            put(256)
            table, size = reset()
    put(table[word])
    added(size + 1)
    put(257)
    if state["count"]:
        out.append((state["bits"] << (8 - state["count"])) & 0xFF)
    return bytes(out)

def small_window(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 9)
    return compressor.compress(data) + compressor.flush()

def png_rows(data, columns):
    rows, above = bytearray(), bytes(columns)
    for start in range(0, len(data), columns):
        row = data[start:start + columns].ljust(columns, b"\0")
        kind = random.choice([0, 1, 2])
        rows.append(kind)
        for i, value in enumerate(row):
            left = row[i - 1] if i else 0
            rows.append((value - (0, left, above[i])[kind]) % 256)
        above = row
    return bytes(rows)

def hex_text(data):
    pairs = [data[i:i + 1].hex().upper() if i % 3 else data[i:i + 1].hex() for i in range(len(data))]
    return (" \n".join(" ".join(pairs[i:i + 20]) for i in range(0, len(pairs), 20)) + ">").encode()

def run_length(data):
    # Runs of one repeated byte (2 to 128 long) and literal runs (1 to 128), then the end mark.
    out, at = bytearray(), 0
    while at < len(data):
        same = 1
        while at + same < len(data) and same < 128 and data[at + same] == data[at]:
            same += 1
        if same > 1:
            out += bytes([257 - same, data[at]])
            at += same
            continue
        end = at + 1
        while end < len(data) and end - at < 128 and (end + 1 >= len(data) or data[end] != data[end + 1]):
            end += 1
        out.append(end - at - 1)
        out += data[at:end]
        at = end
    return bytes(out) + b"\x80"

def tiff_rows(data, columns, colors):
    # Each byte less the byte one pixel before it in its row.
    row_bytes, out = columns * colors, bytearray()
    for at, value in enumerate(data):
        left = data[at - colors] if at % row_bytes >= colors else 0
        out.append((value - left) % 256)
    return bytes(out)

cases = [
    ("tiff predictor", "<</Filter /FlateDecode /DecodeParms <</Predictor 2 /Colors 3 /Columns 5>>>>",
     zlib.compress(tiff_rows(noise[:3000], 5, 3)), noise[:3000]),
    ("run length", "<</Filter /RunLengthDecode>>", run_length(zeros + bytes(300) + text[:5000]),
     zeros + bytes(300) + text[:5000]),
    ("hex then run length", "<</Filter [/ASCIIHexDecode /RunLengthDecode]>>",
     hex_text(run_length(noise[:700] + b"q" * 200)), noise[:700] + b"q" * 200),
    ("short names", "<</Filter [/AHx /A85 /Fl]>>",
     hex_text(base64.a85encode(zlib.compress(text)) + b"~>"), text),
    ("flate", "<</Filter /FlateDecode>>", zlib.compress(text), text),
    ("flate stored", "<</Filter /FlateDecode>>", zlib.compress(text[:70000], 0), text[:70000]),
    ("flate small window", "<</Filter /FlateDecode>>", small_window(text), text),
    ("flate noise", "<</Filter /FlateDecode>>", zlib.compress(noise), noise),
    ("lzw early", "<</Filter /LZWDecode>>", lzw(text, 1), text),
    ("lzw late", "<</Filter /LZWDecode /DecodeParms <</EarlyChange 0>>>>", lzw(text, 0), text),
    ("lzw noise", "<</Filter /LZWDecode /DecodeParms <</EarlyChange 1>>>>", lzw(noise, 1), noise),
    ("ascii85", "<</Filter /ASCII85Decode>>", base64.a85encode(zeros, wrapcol=60) + b"~>", zeros),
    ("ascii85 tail", "<</Filter /ASCII85Decode>>", base64.a85encode(noise[:7]) + b"~>", noise[:7]),
    ("hex", "<</Filter /ASCIIHexDecode>>", hex_text(noise[:999]), noise[:999]),
    ("png up sub none", "<</Filter /FlateDecode /DecodeParms <</Predictor 12 /Columns 7>>>>",
     zlib.compress(png_rows(text[:7000], 7)), text[:7000]),
    ("ascii85 then flate", "<</Filter [/ASCII85Decode /FlateDecode]>>",
     base64.a85encode(zlib.compress(text), wrapcol=80) + b"~>", text),
    ("hex then lzw late", "<</Filter [/ASCIIHexDecode /LZWDecode] /DecodeParms [null <</EarlyChange 0>>]>>",
     hex_text(lzw(text[:20000], 0)), text[:20000]),
]

pdf = pikepdf.Pdf.new()
for name, dictionary, raw, original in cases:
    stream = pikepdf.Stream(pdf, raw)
    for key, value in pikepdf.Object.parse(dictionary.encode()).items():
        stream[key] = value
    decoded = stream.read_bytes(pikepdf.StreamDecodeLevel.specialized)
    assert decoded == original, name
    print("\t".join([name, dictionary, raw.hex(), decoded.hex()]))
)PY";

// run_python runs the script and hands back what it printed. Each tab-separated line gives a case
// name, its dictionary, and the encoded and qpdf-decoded bytes in hex. Our decode of the same
// encoded bytes must match qpdf's bytes, with no error and nothing logged at warn or error level
// on any target.
TEST(FilterOracle, DecodesLikeQpdf) {
  std::istringstream lines(run_python(kCases));
  std::string line;
  int cases = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, dictionary, raw, decoded;
    // The fourth getline reads to the end of the line, since no tab follows the decoded hex.
    std::getline(fields, name, '\t');
    std::getline(fields, dictionary, '\t');
    std::getline(fields, raw, '\t');
    std::getline(fields, decoded, '\t');
    // A capture per case, so logs from one case do not count against another.
    Capture capture;
    // decode gets the same dictionary text that pikepdf parsed. Both sides therefore read
    // identical /Filter and /DecodeParms entries, including the short names /AHx, /A85 and /Fl and
    // the null paired with a filter.
    const Decoded ours = decode(dictionary, from_hex(raw));
    EXPECT_EQ(ours.error, "") << name;
    // EXPECT_TRUE is used rather than EXPECT_EQ so that a mismatch prints the name and our byte
    // count instead of thousands of bytes.
    EXPECT_TRUE(ours.bytes == from_hex(decoded)) << name << ": " << ours.bytes.size() << " bytes";
    EXPECT_TRUE(capture.messages(Level::Warn).empty()) << name;
    EXPECT_TRUE(capture.messages(Level::Error).empty()) << name;
    ++cases;
  }
  // The script's list has 17 cases. A lower count means the script stopped early, for instance
  // when its own check that qpdf gives back the original fails, and the missing cases would
  // otherwise go unnoticed.
  EXPECT_EQ(cases, 17);
}

// Python's own zlib decides what a truncated stream still holds.
constexpr std::string_view kTruncated = R"PY(
import zlib
text = b"".join(b"line %d of a cross-reference stream\n" % i for i in range(4000))
whole = zlib.compress(text, 9)
for cut in (len(whole) // 3, len(whole) // 2, len(whole) - 4, len(whole) - 1):
    raw = whole[:cut]
    print(raw.hex() + "\t" + zlib.decompressobj().decompress(raw).hex())
)PY";

// Each printed line holds a prefix of one zlib stream and, in hex, what zlib's decompressobj gives
// for it. The cuts are a third, a half, the whole less 4 bytes and the whole less 1 byte. Cutting
// 4 bytes removes exactly the Adler-32 checksum, and cutting 1 leaves part of it.
TEST(FilterOracle, TruncatedFlateGivesWhatZlibDecodes) {
  std::istringstream lines(run_python(kTruncated));
  std::string line;
  int cases = 0;
  while (std::getline(lines, line)) {
    // Splits at the single tab between the raw hex and zlib's decoding.
    const std::size_t tab = line.find('\t');
    Capture capture;
    const Decoded ours = decode("<</Filter /FlateDecode>>", from_hex(line.substr(0, tab)));
    // A truncated stream is no error for the caller: the bytes decoded so far come back, and only
    // the log records the early end, once, under the flate filter's target.
    EXPECT_EQ(ours.error, "");
    EXPECT_TRUE(ours.bytes == from_hex(line.substr(tab + 1))) << ours.bytes.size() << " bytes";
    EXPECT_EQ(capture.messages(Level::Error, "quirepdf::cos::flatefilter"),
              std::vector<std::string>{"Unexpected end of stream in flate filter."});
    ++cases;
  }
  // Four cuts are printed, so four lines must have been read.
  EXPECT_EQ(cases, 4);
}

}  // namespace
}  // namespace quirepdf::cos
