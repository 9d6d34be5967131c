#pragma once
// Stands in for the desktop's file opener while it lives: every file URL that the program asks
// the desktop to open is recorded instead of opened.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace numdesk::testing {

class OpenedFiles : public QObject {
  Q_OBJECT

 public:
  OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  std::vector<std::filesystem::path> paths;

 public slots:
  void open(const QUrl& url) { paths.emplace_back(url.toLocalFile().toStdString()); }
};

}  // namespace numdesk::testing
