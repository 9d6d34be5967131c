#include "platform/owned_file.hpp"

#include <unistd.h>

#include <utility>

namespace platform {

OwnedFile::OwnedFile(OwnedFile&& other) noexcept : path_(other.release()) {}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = other.release();
  }
  return *this;
}

OwnedFile::~OwnedFile() { remove(); }

std::filesystem::path OwnedFile::release() noexcept { return std::exchange(path_, {}); }

void OwnedFile::remove() noexcept {
  // A file that is already gone needs nothing, and no failure can be reported from here.
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace platform
