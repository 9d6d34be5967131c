/*
 * The factory keeps one immutable copy of the bytes, shared by every reader it creates, and each
 * reader has its own position.
 */
#include "vitrel/mem_reader.hpp"

#include <algorithm>

namespace Cos {

MemReaderFactory::MemReaderFactory(std::string bytes)
    : m_bytes(std::make_shared<const std::string>(std::move(bytes))) {}

std::unique_ptr<Reader> MemReaderFactory::CreateReader() {
  return std::make_unique<MemReader>(m_bytes);
}

// Copies at most what remains, and returns 0 once the end is reached.
std::size_t MemReader::Read(char* buffer, std::size_t maximum) {
  const std::size_t n = std::min(maximum, m_bytes->size() - m_position);
  m_bytes->copy(buffer, n, m_position);
  m_position += n;
  return n;
}

}  // namespace Cos
