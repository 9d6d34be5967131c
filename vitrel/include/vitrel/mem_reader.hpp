#pragma once
// Stream bytes held in memory, shared by the factory and every reader made from it.
#include <memory>
#include <string>

#include "vitrel/reader.hpp"

namespace Cos {

class MemReaderFactory : public ReaderFactory {
 public:
  explicit MemReaderFactory(std::string bytes);
  std::unique_ptr<Reader> CreateReader() override;

 private:
  std::shared_ptr<const std::string> m_bytes;
};

class MemReader : public Reader {
 public:
  explicit MemReader(std::shared_ptr<const std::string> bytes) : m_bytes(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t maximum) override;

 private:
  std::shared_ptr<const std::string> m_bytes;
  std::size_t m_position = 0;
};

}  // namespace Cos
