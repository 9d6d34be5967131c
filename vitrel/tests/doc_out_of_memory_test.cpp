// Documents made while memory runs out: whichever allocation of Doc::Create fails, the file
// it opened is closed again. Allocations in this program fail on request, one at a time.
#include <cstdlib>
#include <filesystem>
#include <new>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "tool_output.hpp"
#include "vitrel/doc.hpp"

namespace {

// How many allocations on this thread still succeed; -1 while none is to fail.
thread_local long allocations_until_failure = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (allocations_until_failure == 0) {
    allocations_until_failure = -1;
    throw std::bad_alloc();
  }
  if (allocations_until_failure > 0) --allocations_until_failure;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace Cos {
namespace {

using testing_support::TempFolder;
using testing_support::wide_path;

// The descriptors of this process that are open on `path`.
int DescriptorsOn(const std::filesystem::path& path) {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == path) ++count;
  }
  return count;
}

TEST(CosDocOutOfMemory, EveryFailingAllocationOfCreateClosesTheFile) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "sheet.pdf";
  const std::u16string wide = wide_path(path);
  int failures = 0;
  for (long allowed = 0;; ++allowed) {
    SCOPED_TRACE(allowed);
    allocations_until_failure = allowed;
    RefCPtr<Doc> doc;
    try {
      doc = Doc::Create(wide, true);
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    allocations_until_failure = -1;
    if (doc) {
      doc->Close();
      break;
    }
    ASSERT_EQ(DescriptorsOn(path), 0);
  }
  EXPECT_GT(failures, 2) << "the allocations after the file was opened failed too";
  EXPECT_EQ(DescriptorsOn(path), 0);
}

}  // namespace
}  // namespace Cos
