// Building the filter chain from /Filter and /DecodeParms, and setting up its stages.
#include "cos/filter_chain.hpp"

#include <gtest/gtest.h>

#include "cos/pdf_error.hpp"
#include "decode_helpers.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::decode;
using quirepdf::testing::Decoded;
using quirepdf::testing::FakeStore;
using quirepdf::testing::from_hex;
using quirepdf::testing::parse_dictionary;
using Strings = std::vector<std::string>;

// Log target for stream-level warnings and errors. The predictor and flate stages log under their
// own targets, which the tests below check by their literal names.
constexpr const char* kStream = "quirepdf::cos::stream";

// Joins each parameter set's debug text with " | " so a whole chain compares as one string. An
// empty list gives the empty string, which is how the cases tell an absent /DecodeParms from a
// list of defaults.
std::string parms_text(const std::vector<DecodeParms>& parms) {
  std::string text;
  for (const DecodeParms& p : parms) text += (text.empty() ? "" : " | ") + p.debug();
  return text;
}

// Each case parses a stream dictionary and builds the chain against the store below. It then
// checks the parameter list the chain holds and the warnings logged under the stream and predictor
// targets. The chain must be built in every case, because bad parameters only warn.
TEST(FilterChain, ReadsDecodeParmsAsWritten) {
  // What a parameter set holds when nothing sets it: predictor 1, 8 bits, 1 color, 1 column and
  // early change on. Array elements that are not dictionaries turn into this.
  const std::string defaults =
      "DecodeParms { predictor: 1, bits_per_component: 8, colors: 1, columns: 1, early_change: "
      "true }";
  struct Case {
    std::string dictionary;
    std::string parms;
    Strings stream_warnings;
    Strings predictor_warnings;
  };
  // The fourth case shows that reading saturates: 4294967296 becomes 4294967295 and -2.5 becomes
  // 0. In the fifth, object 9 holds 12, which becomes the predictor, while object 8 is null and
  // leaves columns at 1. In the array case the five elements give five sets: null and the loop
  // through 10 and 11 give the defaults silently, 7 0 R gives predictor 15 with 4 columns, and
  // only 5 and /X are warned about.
  const Case cases[] = {
      {"<<>>", "", {}, {}},
      {"<</DecodeParms null>>", "", {}, {}},
      {"<</DecodeParms <</Predictor 12 /Columns 5 /Colors 3 /BitsPerComponent 8 /EarlyChange 0>>>>",
       "DecodeParms { predictor: 12, bits_per_component: 8, colors: 3, columns: 5, early_change: "
       "false }",
       {},
       {}},
      // Values are read as unsigned 32-bit numbers; a bool is no number and leaves the default.
      {"<</DecodeParms <</Predictor 4294967296 /Columns -2.5 /EarlyChange true>>>>",
       "DecodeParms { predictor: 4294967295, bits_per_component: 8, colors: 1, columns: 0, "
       "early_change: true }",
       {},
       {}},
      // Indirect values inside are fetched; an indirect entry itself is not.
      {"<</DecodeParms <</Predictor 9 0 R /Columns 8 0 R>>>>",
       "DecodeParms { predictor: 12, bits_per_component: 8, colors: 1, columns: 1, early_change: "
       "true }",
       {},
       {}},
      {"<</DecodeParms 7 0 R>>",
       "",
       {"expected /DecodeParms to be an array or dictionary, found 7 0 R"},
       {}},
      {"<</DecodeParms /Predictor>>",
       "",
       {"expected /DecodeParms to be an array or dictionary, found /Predictor"},
       {}},
      // Array elements: a dictionary, a reference to one, null, or else the defaults after a
      // warning. A loop of references also ends in the defaults.
      {"<</DecodeParms [null 7 0 R 5 /X 10 0 R]>>",
       defaults +
           " | DecodeParms { predictor: 15, bits_per_component: 8, colors: 1, columns: 4, "
           "early_change: true } | " +
           defaults + " | " + defaults + " | " + defaults,
       {},
       {"Expected a /DecodeParms dictionary, not 5", "Expected a /DecodeParms dictionary, not /X"}},
      // A fetch that fails gives the defaults too.
      {"<</DecodeParms [12 0 R]>>", defaults, {}, {}},
  };
  // Objects 7 to 11 back the references in the cases: 7 is a parameter dictionary, 8 and 9 are
  // plain values, and 10 and 11 point at each other to form a loop.
  FakeStore store;
  store.add(7, "<</Predictor 15 /Columns 4>>")
      .add(8, "null")
      .add(9, "12")
      .add(10, "11 0 R")
      .add(11, "10 0 R");
  // Loading object 12 fails. In the last case that failure gives the defaults rather than failing
  // the chain.
  store.fail_on(12, platform::IoError(platform::IoErrorKind::Other, "cannot load"));
  for (const Case& c : cases) {
    // A fresh capture per case keeps one case's warnings out of the next case's comparison.
    Capture capture;
    auto chain = filter_chain(store, parse_dictionary(c.dictionary));
    ASSERT_TRUE(chain) << c.dictionary;
    EXPECT_EQ(parms_text(chain->parms), c.parms) << c.dictionary;
    EXPECT_EQ(capture.messages(Level::Warn, kStream), c.stream_warnings) << c.dictionary;
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::predictor"), c.predictor_warnings)
        << c.dictionary;
  }
}

// Object 3 holds the filter array, so /Filter itself is indirect. Object 4 holds a name, and
// object 5 holds a further reference to object 6, which is never added.
TEST(FilterChain, ResolvesFiltersThroughTheResolver) {
  FakeStore store;
  store.add(3, "[/ASCIIHexDecode 4 0 R null 5 0 R]").add(4, "/FlateDecode").add(5, "6 0 R");
  auto chain = filter_chain(store, parse_dictionary("<</Filter 3 0 R>>"));
  ASSERT_TRUE(chain);
  std::string shown;
  // Filters are rendered as the chain holds them, so a null element stays in the list and is only
  // skipped when the decoder is opened.
  for (const Object& filter : chain->filters) shown += display_rendered(filter) + " ";
  // Each element is resolved once: a reference to a reference stays a reference.
  EXPECT_EQ(shown, "/ASCIIHexDecode /FlateDecode null 6 0 R ");

  // Unlike a failed fetch inside /DecodeParms, a failed fetch of a filter element makes
  // filter_chain fail, and the load error keeps its own text.
  store.fail_on(4, platform::IoError(platform::IoErrorKind::Other, "cannot load 4"));
  auto failed = filter_chain(store, parse_dictionary("<</Filter 3 0 R>>"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "cannot load 4");

  // While no object can be loaded, an indirect filter reads as null and is skipped.
  NullResolver none;
  auto unloaded =
      filter_chain(none, parse_dictionary("<</Filter 3 0 R /DecodeParms <</Predictor 2>>>>"));
  ASSERT_TRUE(unloaded);
  SliceReader raw("abc");
  auto decoder = open_decoder(*unloaded, raw);
  ASSERT_TRUE(decoder);
  std::string bytes;
  ASSERT_TRUE(read_to_end(**decoder, bytes));
  EXPECT_EQ(bytes, "abc");
}

// Names are checked only when the decoder is opened: filter_chain succeeds for each case, and
// open_decoder fails with one error logged under the stream target. Unknown names, lower-case
// spellings and non-name values give an invalid-data I/O error. /DCT is taken as the short form of
// /DCTDecode, which, like the other image filters listed, gives an Unimplemented error naming the
// feature.
TEST(FilterChain, RefusesUnknownAndUnimplementedFilters) {
  struct Case {
    std::string filter;
    std::string error;    // the text of the error
    std::string feature;  // of an Unimplemented error, else empty
    std::string logged;
  };
  // The /A#E9 name holds byte 0xE9, which is not valid UTF-8, so its display carries the
  // replacement character U+FFFD. In the array case the error names the element that is not a
  // filter, the string (x), and the /ASCIIHexDecode before it is accepted.
  const Case cases[] = {
      {"/Flate", "Bad /Filter /Flate", "", "Bad /Filter /Flate"},
      {"/DCT", "/Filter /DCTDecode is not implemented.  Please contact support.",
       "/Filter /DCTDecode", "Unimplemented /Filter /DCTDecode"},
      {"/flatedecode", "Bad /Filter /flatedecode", "", "Bad /Filter /flatedecode"},
      {"/A#E9", "Bad /Filter /A\xEF\xBF\xBD", "", "Bad /Filter /A\xEF\xBF\xBD"},
      {"5", "Bad /Filter 5", "", "Bad /Filter 5"},
      {"[/ASCIIHexDecode (x)]", "Bad /Filter (x)", "", "Bad /Filter (x)"},
      {"/DCTDecode", "/Filter /DCTDecode is not implemented.  Please contact support.",
       "/Filter /DCTDecode", "Unimplemented /Filter /DCTDecode"},
      {"/JPXDecode", "/Filter /JPXDecode is not implemented.  Please contact support.",
       "/Filter /JPXDecode", "Unimplemented /Filter /JPXDecode"},
      {"/JBIG2Decode", "/Filter /JBIG2Decode is not implemented.  Please contact support.",
       "/Filter /JBIG2Decode", "Unimplemented /Filter /JBIG2Decode"},
      {"/CCITTFaxDecode", "/Filter /CCITTFaxDecode is not implemented.  Please contact support.",
       "/Filter /CCITTFaxDecode", "Unimplemented /Filter /CCITTFaxDecode"},
  };
  for (const Case& c : cases) {
    Capture capture;
    NullResolver none;
    auto chain = filter_chain(none, parse_dictionary("<</Filter " + c.filter + ">>"));
    ASSERT_TRUE(chain) << c.filter;
    SliceReader raw("");
    auto decoder = open_decoder(*chain, raw);
    ASSERT_FALSE(decoder) << c.filter;
    EXPECT_EQ(decoder.error().text(), c.error);
    // An empty feature marks the unknown names, whose error must carry an I/O error of kind
    // InvalidData. The others must carry a PdfError holding Unimplemented.
    if (c.feature.empty()) {
      const auto* io = decoder.error().find<platform::IoError>();
      ASSERT_NE(io, nullptr) << c.filter;
      EXPECT_EQ(io->kind(), platform::IoErrorKind::InvalidData);
    } else {
      const auto* pdf = decoder.error().find<PdfError>();
      ASSERT_NE(pdf, nullptr) << c.filter;
      ASSERT_NE(pdf->get_if<PdfError::Unimplemented>(), nullptr);
      EXPECT_EQ(pdf->get_if<PdfError::Unimplemented>()->feature, c.feature);
    }
    EXPECT_EQ(capture.messages(Level::Error, kStream), Strings{c.logged});
  }
}

// These parameter sets are accepted by filter_chain but refused when the decoder is set up:
// predictors 0, 3 and 9, 16 bits per component even with predictor 1 or 2, and 4 bits with PNG
// predictor 12. The feature text carries the whole set's debug form after "/Predictor".
TEST(FilterChain, RefusesUnimplementedPredictors) {
  struct Case {
    std::string parms;
    std::string feature;
  };
  const Case cases[] = {
      {"<</Predictor 3>>",
       "/Predictor DecodeParms { predictor: 3, bits_per_component: 8, colors: 1, columns: 1, "
       "early_change: true }"},
      {"<</Predictor 2 /BitsPerComponent 16>>",
       "/Predictor DecodeParms { predictor: 2, bits_per_component: 16, colors: 1, columns: 1, "
       "early_change: true }"},
      {"<</Predictor 0>>",
       "/Predictor DecodeParms { predictor: 0, bits_per_component: 8, colors: 1, columns: 1, "
       "early_change: true }"},
      {"<</Predictor 9 /Columns 5>>",
       "/Predictor DecodeParms { predictor: 9, bits_per_component: 8, colors: 1, columns: 5, "
       "early_change: true }"},
      {"<</BitsPerComponent 16>>",
       "/Predictor DecodeParms { predictor: 1, bits_per_component: 16, colors: 1, columns: 1, "
       "early_change: true }"},
      {"<</Predictor 12 /BitsPerComponent 4>>",
       "/Predictor DecodeParms { predictor: 12, bits_per_component: 4, colors: 1, columns: 1, "
       "early_change: true }"},
  };
  for (const Case& c : cases) {
    Capture capture;
    // The data "00" is valid hex, so the failure can only come from the predictor parameters.
    // decode prefixes such setup failures with "setup: ".
    const Decoded decoded =
        decode("<</Filter /ASCIIHexDecode /DecodeParms " + c.parms + ">>", "00");
    EXPECT_EQ(decoded.error,
              "setup: " + c.feature + " is not implemented.  Please contact support.");
    EXPECT_EQ(capture.messages(Level::Error, kStream), Strings{"Unimplemented " + c.feature});
  }
}

// Parameter sets are matched to filters by their index in the /Filter array, and skipped null
// filters still take up an index.
TEST(FilterChain, PairsFiltersWithParametersByPosition) {
  // Two rows of the Up type, deflated by python3's zlib.compress.
  const std::string rows = from_hex(
      "0201020304"
      "0201010101");
  const std::string deflated = from_hex("789c6362646266616204020000780013");
  std::string hex;
  // The deflated bytes as spaced lower-case hex pairs, used as input for chains that start with
  // ASCIIHexDecode.
  for (unsigned char c : deflated) hex += fmt::format("{:02x} ", c);
  EXPECT_EQ(decode("<</Filter /FlateDecode>>", deflated), (Decoded{rows, ""}));
  // With predictor 12 and 4 columns each row is a type byte plus 4 data bytes. The first Up row
  // adds 01 02 03 04 to a zero row above; the second adds 01 01 01 01 to that, giving 02 03 04 05.
  EXPECT_EQ(decode("<</Filter /FlateDecode /DecodeParms <</Predictor 12 /Columns 4>>>>", deflated),
            (Decoded{from_hex("0102030402030405"), ""}));
  // The closing ">" ends the hex data. A later case leaves it out, and the end of the data ends it
  // instead.
  EXPECT_EQ(decode("<</Filter [/ASCIIHexDecode /FlateDecode]>>", hex + ">"), (Decoded{rows, ""}));
  // The first parameters belong to the skipped null filter; a null element gives the defaults.
  EXPECT_EQ(
      decode("<</Filter [null /FlateDecode] /DecodeParms [<</Predictor 12 /Columns 4>> null]>>",
             deflated),
      (Decoded{rows, ""}));
  // Surplus parameters are ignored; filters beyond the list get the defaults.
  EXPECT_EQ(decode("<</Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null <</Predictor 12 "
                   "/Columns 4>> <</Predictor 2>>]>>",
                   hex),
            (Decoded{from_hex("0102030402030405"), ""}));
  // A single dictionary pairs with the first filter only. Here the first ASCIIHexDecode stage gets
  // predictor 3, which is refused at setup, so no bytes come out.
  EXPECT_EQ(
      decode("<</Filter [/ASCIIHexDecode /ASCIIHexDecode] /DecodeParms <</Predictor 3>>>>", "3431"),
      (Decoded{"",
               "setup: /Predictor DecodeParms { predictor: 3, bits_per_component: 8, colors: 1, "
               "columns: 1, early_change: true } is not implemented.  Please contact support."}));
  // Without parameters, "3431" decodes to the text "41", which the second stage decodes to "A".
  EXPECT_EQ(decode("<</Filter [/ASCIIHexDecode /ASCIIHexDecode]>>", "3431"), (Decoded{"A", ""}));
}

// decode's third argument caps the decoded size. Output exactly at the cap passes; output over it
// gives the bytes up to the cap followed by an error. The 10000 bytes also pass with no argument,
// so the default cap is at least that large.
TEST(FilterChain, CapsTheDecodedSize) {
  // 10000 zero bytes, deflated by python3's zlib.compress.
  const std::string zeros =
      from_hex("789cedc1010d000000c2a0f74f6d0e37a0000000000000000000e0df0027100001");
  EXPECT_EQ(decode("<</Filter /FlateDecode>>", zeros), (Decoded{std::string(10000, '\0'), ""}));
  EXPECT_EQ(decode("<</Filter /FlateDecode>>", zeros, 10000),
            (Decoded{std::string(10000, '\0'), ""}));
  EXPECT_EQ(
      decode("<</Filter /FlateDecode>>", zeros, 1000),
      (Decoded{std::string(1000, '\0'), "decoded stream data exceed the limit of 1000 bytes"}));
  // The cap holds even with no filter, where the raw bytes are the decoded ones.
  EXPECT_EQ(decode("<<>>", "abcdef", 4),
            (Decoded{"abcd", "decoded stream data exceed the limit of 4 bytes"}));
}

// A PNG row is its data bytes plus the filter-type byte. So 4294967295 columns of one 8-bit color
// give 4294967296 bytes, past the largest 32-bit value. Setup refuses this and logs the same text
// under the predictor target.
TEST(FilterChain, RefusesPredictorRowsTooLongToHold) {
  Capture capture;
  EXPECT_EQ(decode("<</Filter /ASCIIHexDecode /DecodeParms <</Predictor 12 /Columns 4294967295>>>>",
                   "00"),
            (Decoded{"", "setup: PNG predictor rows of 4294967296 bytes are too long"}));
  EXPECT_EQ(capture.messages(Level::Error, "quirepdf::cos::predictor"),
            Strings{"PNG predictor rows of 4294967296 bytes are too long"});
}

// decode_stream opens the chain on the raw reader, hands the last stage to the consumer and
// returns whatever the consumer returns. Here the consumer reads all three hex-decoded bytes.
TEST(FilterChain, DecodeStreamHandsTheLastStageToTheConsumer) {
  NullResolver none;
  auto chain = filter_chain(none, parse_dictionary("<</Filter /ASCIIHexDecode>>"));
  ASSERT_TRUE(chain);
  SliceReader raw("414243>");
  auto read = decode_stream(*chain, raw, [](ByteReader& decoded) -> platform::Result<std::string> {
    std::string bytes;
    // A read failure becomes the consumer's own failure result so that it reaches the caller.
    if (auto all = read_to_end(decoded, bytes); !all) return platform::fail(all.error());
    return bytes;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "ABC");

  // /Flate is not a filter name, so opening fails. The consumer, which has a different result
  // type, must not run, and decode_stream returns a failure.
  auto bad = filter_chain(none, parse_dictionary("<</Filter /Flate>>"));
  ASSERT_TRUE(bad);
  bool consumed = false;
  auto refused =
      decode_stream(*bad, raw, [&](ByteReader&) -> std::expected<int, platform::IoError> {
        consumed = true;
        return 1;
      });
  EXPECT_FALSE(refused);
  EXPECT_FALSE(consumed);
}

}  // namespace
}  // namespace quirepdf::cos
