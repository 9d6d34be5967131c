#pragma once
// A file that the program made and removes again when it is dropped, unless it was released:
// the engine's stamped copy of an image waiting for its save or the script of a stamp, the
// desktop's new settings file before it takes the old one's place. Work that fails or is
// discarded thus leaves none of its own files behind.
#include <filesystem>

namespace platform {

class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(std::filesystem::path path) : path_(std::move(path)) {}
  OwnedFile(OwnedFile&& other) noexcept;
  OwnedFile& operator=(OwnedFile&& other) noexcept;
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile();

  const std::filesystem::path& path() const noexcept { return path_; }
  // The file stays from now on: it was moved into place or is someone else's to keep.
  std::filesystem::path release() noexcept;

 private:
  void remove() noexcept;

  std::filesystem::path path_;  // empty when nothing is owned
};

}  // namespace platform
