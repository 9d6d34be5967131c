/*
 * Reads a byte range of an istream that other readers may also use: each Read seeks to its own
 * position, reads, and puts the stream back where it was.
 */
#include "vitrel/streamreader.hpp"

#include <algorithm>

#include "vitrel/assert.hpp"
#include "vitrel/errors.hpp"

namespace Cos {

std::unique_ptr<Reader> StreamReaderFactory::CreateReader() {
  VITREL_ASSERT(pstream);
  // The reader reads through *pstream, which must outlive it.
  return std::make_unique<StreamReader>(*pstream, m_nOffset, m_nLength);
}

std::unique_ptr<ReaderFactory> StreamReaderFactory::CopyForClone() const {
  return std::make_unique<StreamReaderFactory>(*this);
}

StreamReader::StreamReader(std::istream& stream, std::uint64_t offset, std::uint64_t length)
    : m_stream(stream), m_nOffset(offset), m_nOffsetEnd(offset + length) {
  // Fails when offset + length wraps past the top of 64 bits.
  VITREL_ASSERT(m_nOffsetEnd >= m_nOffset);
}

std::size_t StreamReader::Read(char* buffer, std::size_t maximum) {
  const std::uint64_t n = std::min<std::uint64_t>(m_nOffsetEnd - m_nOffset, maximum);
  // Once the range is used up, the stream is not touched.
  if (n == 0) return 0;
  const std::istream::pos_type remembered = m_stream.tellg();
  m_stream.seekg(static_cast<std::streamoff>(m_nOffset));
  m_stream.read(buffer, static_cast<std::streamsize>(n));
  const auto got = static_cast<std::uint64_t>(m_stream.gcount());
  // Reaching the end of the file is no failure; a failed seek or read is.
  const bool failed = m_stream.bad() || (m_stream.fail() && !m_stream.eof());
  if (failed || remembered == std::istream::pos_type(-1)) throw StreamReaderError();
  // Clearing eofbit and failbit comes first, or the seek back would fail.
  m_stream.clear();
  m_stream.seekg(remembered);
  if (m_stream.fail()) throw StreamReaderError();
  // A short read at end of file advances only by what was read.
  m_nOffset += got;
  return static_cast<std::size_t>(got);
}

}  // namespace Cos
