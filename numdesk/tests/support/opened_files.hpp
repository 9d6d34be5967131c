#pragma once
// Stands in for the desktop's file opener while it lives: every file URL that the program asks
// the desktop to open is recorded instead of opened.
#include <QUrl>

#include <filesystem>
#include <vector>

#include "transfer/desktop_open.hpp"

namespace numdesk::testing {

class OpenedFiles {
 public:
  OpenedFiles() {
    ReplaceDesktopOpener([this](const QUrl& url) {
      paths.emplace_back(url.toLocalFile().toStdString());
      return true;
    });
  }
  ~OpenedFiles() { ReplaceDesktopOpener(nullptr); }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  std::vector<std::filesystem::path> paths;
};

}  // namespace numdesk::testing
