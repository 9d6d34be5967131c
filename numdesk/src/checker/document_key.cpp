/*
 * Keys a path by device and inode, falling back to the path itself when stat fails.
 */
#include "checker/document_key.hpp"

#include <sys/stat.h>

#include "settings/local_path.hpp"

namespace numdesk {

DocumentKey DocumentKeyOf(const QString& path) {
  struct stat status {};
  if (::stat(LocalPath(path).c_str(), &status) != 0) return path;
  return std::pair(status.st_dev, status.st_ino);
}

}  // namespace numdesk
