#include "platform/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Making memory present must leave what it holds as it was, for every alignment of the range
// (whole pages, a part of one, and none at all), and make the whole pages inside it resident.
TEST(Prefault, KeepsBytesAndMakesWholePagesResident) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t pages = 8;
  void* mapped = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(mapped);
  // Bytes on the first page only: the others are not present yet.
  for (std::size_t i = 0; i < page; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  std::vector<unsigned char> before(bytes, bytes + page);

  platform::prefault_for_write(bytes + 10, 5);             // inside one page: nothing to do
  platform::prefault_for_write(bytes + page / 2, 0);       // empty
  platform::prefault_for_write(bytes + 1, pages * page - 2);  // pages 1 to 6 whole

  std::vector<unsigned char> resident(pages);
  ASSERT_EQ(::mincore(mapped, pages * page, resident.data()), 0);
  for (std::size_t i = 1; i + 1 < pages; ++i) EXPECT_TRUE(resident[i] & 1) << "page " << i;
  EXPECT_EQ(std::memcmp(bytes, before.data(), page), 0);
  for (std::size_t i = page; i < pages * page; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  ::munmap(mapped, pages * page);
}

}  // namespace
