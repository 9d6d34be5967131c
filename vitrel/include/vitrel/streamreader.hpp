#pragma once
// Stream bytes that lie in a range of a seekable input stream, such as the document's own
// file. The input stream is not owned; it must outlive the factory and its readers.
#include <cstdint>
#include <istream>

#include "vitrel/reader.hpp"

namespace Cos {

class StreamReaderFactory : public ReaderFactory {
 public:
  StreamReaderFactory(std::istream* stream, std::uint64_t offset, std::uint64_t length)
      : pstream(stream), m_nOffset(offset), m_nLength(length) {}

  std::unique_ptr<Reader> CreateReader() override;
  // The range can be shared: a cloned stream reads the same bytes.
  std::unique_ptr<ReaderFactory> CopyForClone() const override;

 private:
  std::istream* pstream;
  std::uint64_t m_nOffset;
  std::uint64_t m_nLength;
};

class StreamReader : public Reader {
 public:
  StreamReader(std::istream& stream, std::uint64_t offset, std::uint64_t length);
  // Reads at its own offset and puts the stream's position back, so a writer on the same
  // file goes on where it was. StreamReaderError when the stream fails.
  std::size_t Read(char* buffer, std::size_t maximum) override;

 private:
  std::istream& m_stream;
  std::uint64_t m_nOffset;
  std::uint64_t m_nOffsetEnd;
};

}  // namespace Cos
