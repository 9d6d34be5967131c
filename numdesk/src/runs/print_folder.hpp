#pragma once
// A folder of the run's own for what it hands the print service: made fresh in the system's
// temporary folder with mode 0700, so that nobody else can read or swap what lies in it, and
// removed with everything in it when it goes.
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace numdesk {

class PrintFolder {
 public:
  static std::expected<PrintFolder, platform::IoError> Create();

  // A new file `name` in the folder, open for writing: never one that is there already, never
  // through a link.
  std::expected<platform::UniqueFd, platform::IoError> CreateFile(std::string_view name) const;
  const std::filesystem::path& path() const noexcept { return *path_; }

 private:
  struct RemoveAll {
    void operator()(std::filesystem::path* path) const noexcept;
  };

  PrintFolder() = default;

  std::unique_ptr<std::filesystem::path, RemoveAll> path_;
  platform::UniqueFd folder_;
};

}  // namespace numdesk
