/*
 * Tests readers that deliver bytes from memory or from a byte range of a std::iostream, the
 * assertions that stop a StreamReaderFactory with bad arguments, cloning a stream object whose
 * bytes come from such a range, and wkx::FILEstream, an iostream over a C FILE.
 */
#include <cstdio>
#include <csignal>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "tool_output.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/filestream.hpp"
#include "vitrel/mem_reader.hpp"
#include "vitrel/stream.hpp"
#include "vitrel/streamreader.hpp"

namespace Cos {
namespace {

using testing_support::debug_text;

// Calls Read into a chunk-sized buffer until it returns 0, appending only the n bytes each call
// delivered.
std::string read_all(Reader& reader, std::size_t chunk) {
  std::string bytes(chunk, '\0');
  std::string all;
  while (const std::size_t n = reader.Read(bytes.data(), chunk)) all.append(bytes, 0, n);
  return all;
}

// Both readers still deliver all the bytes after the factory is destroyed, whatever the chunk
// size. A zero-length Read returns 0.
TEST(CosReaders, MemoryBytesOutliveTheirFactory) {
  auto factory = std::make_unique<MemReaderFactory>("label bytes");
  std::unique_ptr<Reader> first = factory->CreateReader();
  std::unique_ptr<Reader> second = factory->CreateReader();
  factory.reset();
  EXPECT_EQ(read_all(*first, 4), "label bytes");
  EXPECT_EQ(read_all(*second, 100), "label bytes");
  EXPECT_EQ(first->Read(nullptr, 0), 0u);
}

// The factory covers 10 bytes from offset 10, so the reader yields "abcdefghij" and then 0.
// Afterwards the stream's get position is back at 3, where the caller left it, and the stream is
// still good.
TEST(CosReaders, AStreamReaderReadsItsRangeAndPutsThePositionBack) {
  std::stringstream file("0123456789abcdefghij");
  file.seekg(3);
  StreamReaderFactory factory(&file, 10, 10);
  std::unique_ptr<Reader> reader = factory.CreateReader();
  char buffer[100];
  EXPECT_EQ(reader->Read(buffer, 100), 10u);
  EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
  EXPECT_EQ(reader->Read(buffer, 100), 0u);
  EXPECT_EQ(file.tellg(), 3);
  EXPECT_TRUE(file.good());
  // A range that runs past the end delivers what is there.
  StreamReaderFactory longer(&file, 15, 50);
  EXPECT_EQ(read_all(*longer.CreateReader(), 3), "fghij");
}

// Seeking to offset 1000 in a 5-byte stream fails, and the reader turns that failure into
// ReaderError.
TEST(CosReaders, AFailingStreamIsAReaderError) {
  std::stringstream file("short");
  StreamReaderFactory beyond(&file, 1000, 10);
  char buffer[10];
  try {
    beyond.CreateReader()->Read(buffer, 10);
    FAIL();
  } catch (const ReaderError& error) {
    EXPECT_STREQ(error.what(), "There was an error while reading the stream.");
  }
}

// Failed checks in the factory end the process with SIGTRAP and print the file, line and
// expression. A null stream trips "pstream". Offset 10 plus the largest uint64 length wraps around
// to 9, which is below the offset.
TEST(CosReadersDeathTest, FactoryChecks) {
  StreamReaderFactory without_stream(nullptr, 0, 1);
  EXPECT_EXIT(without_stream.CreateReader(), testing::KilledBySignal(SIGTRAP),
              "streamreader\\.cpp, line [0-9]+:\npstream\n");
  std::stringstream file("x");
  StreamReaderFactory overflowing(&file, 10, ~std::uint64_t{0});
  EXPECT_EXIT(overflowing.CreateReader(), testing::KilledBySignal(SIGTRAP),
              "streamreader\\.cpp, line [0-9]+:\nm_nOffsetEnd >= m_nOffset\n");
}

class CosFileRangeStreams : public testing_support::DocTest {};

// Cloning a direct stream gives a reference to a new indirect stream over the same byte range.
// /Length comes first in its dictionary, and the clone writes just as the source does.
TEST_F(CosFileRangeStreams, CloneIntoANewIndirectStreamOverTheSameBytes) {
  std::stringstream file("%PDF stream data here");
  RefCPtr<Obj> stream = doc->NewStream(std::make_unique<StreamReaderFactory>(&file, 5, 6), 6);
  stream->GetDict()->Set("Filter", NewName(doc, "None"));
  const RefCPtr<Obj> clone = stream->Clone();
  EXPECT_EQ(debug_text(clone), "2 0 R");
  EXPECT_TRUE(clone->Deref()->IsDirty());
  EXPECT_EQ(debug_text(clone->Deref()), "<</Length 6 /Filter /None>> stream ...");
  testing_support::RecordingWriter writer;
  clone->Deref()->Accept(writer);
  stream->Accept(writer);
  EXPECT_EQ(writer.calls[0], "Stream <</Length 6 /Filter /None>> stream");
  EXPECT_EQ(writer.calls[1], writer.calls[0]);
}

// A file opened "w+b" supports both directions. Reading "world" hits end of file, so clear() is
// needed before seekp can work. Appending "!" leaves the put position at 12. Writing to a file
// opened "rb" leaves the stream bad after flush.
TEST(CosFILEstream, ReadsAndWritesOneFileAndKnowsItsMode) {
  testing_support::TempFolder folder;
  const auto path = (folder.path() / "both.bin").string();
  {
    wkx::FILEstream both(std::fopen(path.c_str(), "w+b"));
    EXPECT_TRUE(both.CanReadAndWrite());
    both << "hello world";
    both.seekg(6);
    std::string word;
    both >> word;
    EXPECT_EQ(word, "world");
    both.clear();
    both.seekp(0, std::ios::end);
    both << "!";
    EXPECT_EQ(both.tellp(), 12);
    both.flush();
    EXPECT_TRUE(both.good());
  }
  EXPECT_EQ(numerel_test::read_file(path), "hello world!");
  wkx::FILEstream read_only(std::fopen(path.c_str(), "rb"));
  EXPECT_FALSE(read_only.CanReadAndWrite());
  read_only << "x";
  read_only.flush();
  EXPECT_TRUE(read_only.bad());
}

}  // namespace
}  // namespace Cos
