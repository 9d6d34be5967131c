#pragma once
// Folders told apart by device and inode, so a folder reached through a link is known again.
#include <sys/stat.h>

#include <set>
#include <utility>

namespace numdesk {

class FolderIdentities {
 public:
  // Whether the folder of `status` is new; it is remembered from now on.
  bool Add(const struct stat& status) { return seen_.emplace(status.st_dev, status.st_ino).second; }

 private:
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace numdesk
