// A stream's raw bytes: the /Length bound, reading them, and moving them into memory.
#include "cos/stream_data.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "object_store_fake.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::FakeStore;
using quirepdf::testing::parse_dictionary;
using Strings = std::vector<std::string>;

// Builds a stream whose dictionary is parsed from `dictionary` and whose bytes lie in the file
// starting at `offset`.
Stream file_stream(std::string_view dictionary, std::uint64_t offset) {
  return Stream{parse_dictionary(dictionary), StreamSource::file(offset)};
}

// Negative lengths clamp to 0 and fractions truncate (7.9 gives 7). A value too big for u64
// silently sets no bound. A missing, dangling or non-numeric length also sets no bound, but warns
// and quotes the dictionary.
TEST(StreamLength, ReadsLengthOrSetsNoBound) {
  FakeStore store;
  // Object 4 resolves "4 0 R" to 120, and object 5 yields the string type mismatch; object 9 is
  // absent and so reads as null.
  store.add(4, "120").add(5, "(text)");
  struct Case {
    std::string dictionary;
    std::uint64_t length;
    Strings warnings;
  };
  const Case cases[] = {
      {"<</Length 42>>", 42, {}},
      {"<</Length -5>>", 0, {}},
      {"<</Length 7.9>>", 7, {}},
      {"<</Length 1e40>>", kNoLengthBound, {}},
      {"<</Length 4 0 R>>", 120, {}},
      {"<</Filter /FlateDecode>>",
       kNoLengthBound,
       {"Error while reading stream's /Length: Type mismatch. Expected u64, found null.\n"
        "<</Filter/FlateDecode>>"}},
      {"<</Length 9 0 R>>",
       kNoLengthBound,
       {"Error while reading stream's /Length: Type mismatch. Expected u64, found null.\n"
        "<</Length 9 0 R>>"}},
      {"<</Length 5 0 R>>",
       kNoLengthBound,
       {"Error while reading stream's /Length: Type mismatch. Expected u64, found string.\n"
        "<</Length 5 0 R>>"}},
  };
  for (const Case& c : cases) {
    // A fresh Capture in each iteration keeps each case's warnings apart from the others.
    Capture capture;
    EXPECT_EQ(stream_length(file_stream(c.dictionary, 0), store), c.length) << c.dictionary;
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::stream"), c.warnings) << c.dictionary;
  }
  // While objects cannot be loaded, an indirect length sets no bound.
  NullResolver none;
  EXPECT_EQ(stream_length(file_stream("<</Length 4 0 R>>", 0), none), kNoLengthBound);
}

// A file in memory that records how much each read asked for.
class MemoryFile final : public SeekableReader {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // Each call's buffer size is recorded in `requests`, so tests can see how the code under test
  // splits its reads. At the end it returns 0.
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    requests.push_back(buffer.size());
    // Like a buffered reader, give at most 1000 bytes per call.
    const std::size_t count = std::min({buffer.size(), bytes_.size() - at_, std::size_t{1000}});
    std::copy_n(bytes_.data() + at_, count, buffer.data());
    at_ += count;
    return count;
  }
  // Seeking exactly to the end is allowed; only a seek beyond it fails.
  std::expected<void, platform::IoError> seek_to(std::uint64_t offset) override {
    if (offset > bytes_.size())
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::InvalidInput, "seek past end"));
    at_ = static_cast<std::size_t>(offset);
    return {};
  }
  std::expected<std::uint64_t, platform::IoError> offset() override { return at_; }

  std::vector<std::size_t> requests;

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// Reads in `chunk`-sized pieces until a read returns 0 or fails. A failure is marked in the test,
// and the bytes read so far are returned.
std::string read_all(ByteReader& reader, std::size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  while (true) {
    auto count = reader.read(buffer);
    EXPECT_TRUE(count);
    if (!count || *count == 0) return out;
    out.append(buffer.data(), *count);
  }
}

// With no file given, the length alone cuts the held bytes: 0 gives "", 4 gives "0123", and both
// 10 and no bound give all ten.
TEST(StreamDataReader, StopsAtTheLength) {
  const Stream held{Dictionary(), StreamSource::in_memory("0123456789")};
  for (std::uint64_t length :
       {std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{10}, kNoLengthBound}) {
    StreamDataReader reader(held, nullptr, length);
    EXPECT_EQ(read_all(reader, 3),
              std::string("0123456789").substr(0, std::min<std::uint64_t>(length, 10)));
  }

  MemoryFile file("header|stream data|after");
  const Stream in_file = file_stream("<<>>", 7);
  // "header|" is seven bytes, so offset 7 is where "stream data" begins.
  ASSERT_TRUE(file.seek_to(7));
  // A length of 11 covers exactly "stream data", so "|after" is never returned.
  StreamDataReader bounded(in_file, &file, 11);
  EXPECT_EQ(read_all(bounded, 4), "stream data");
  // Each read passes one request of at most the bytes left; none once the length is reached.
  EXPECT_EQ(file.requests, (std::vector<std::size_t>{4, 4, 3}));

  // The bounded reader left the file at offset 18, so it must be moved back. Without a bound,
  // reading goes on until the file itself ends.
  ASSERT_TRUE(file.seek_to(7));
  StreamDataReader unbounded(in_file, &file, kNoLengthBound);
  EXPECT_EQ(read_all(unbounded, 64), "stream data|after");
}

TEST(ReadIntoMemory, MovesExactlyTheLengthFromTheFile) {
  std::string contents = "prefix";
  // More than 200000 bytes, so copying 150000 takes many reads from MemoryFile, at most 1000 each.
  for (int i = 0; contents.size() < 200000; ++i) contents += std::to_string(i) + ",";
  MemoryFile file(contents);
  ASSERT_TRUE(file.seek_to(3));  // the function seeks by itself
  StreamSource source = StreamSource::file(6);
  // Offset 6 is just past "prefix".
  ASSERT_TRUE(read_into_memory(source, file, 150000));
  ASSERT_NE(source.as_in_memory(), nullptr);
  EXPECT_EQ(source.as_in_memory()->bytes, contents.substr(6, 150000));
  // No single request asks for more than 65536 bytes, so the copy goes in bounded pieces.
  EXPECT_LE(*std::ranges::max_element(file.requests), 65536U);

  // An in-memory source stays as it is.
  ASSERT_TRUE(read_into_memory(source, file, 3));
  EXPECT_EQ(source.as_in_memory()->bytes.size(), 150000U);
}

// With 5000 bytes and offset 10, only 4990 bytes remain, one short of 4991. Without a bound the
// read fails the same way. Either way the source must still point at the file, not hold partial
// bytes.
TEST(ReadIntoMemory, ShortFileLeavesTheStreamInTheFile) {
  MemoryFile file(std::string(5000, 'x'));
  for (std::uint64_t length : {std::uint64_t{4991}, kNoLengthBound}) {
    StreamSource source = StreamSource::file(10);
    auto read = read_into_memory(source, file, length);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), platform::IoErrorKind::UnexpectedEof);
    EXPECT_EQ(read.error().text(), "failed to fill whole buffer");
    EXPECT_EQ(source, StreamSource::file(10));
  }
  // Offset 6000 lies beyond the 5000-byte file, so MemoryFile's seek error is passed back
  // unchanged.
  StreamSource past_end = StreamSource::file(6000);
  auto sought = read_into_memory(past_end, file, 1);
  ASSERT_FALSE(sought);
  EXPECT_EQ(sought.error().text(), "seek past end");
}

}  // namespace
}  // namespace quirepdf::cos
