#include "runs/shell_open.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

#include "settings/local_path.hpp"
#include "transfer/uri_list_paths.hpp"

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path) {
  const QUrl url = LocalFileUrl(PathText(path));
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [url] { QDesktopServices::openUrl(url); },
      Qt::QueuedConnection);
}

}  // namespace numdesk
