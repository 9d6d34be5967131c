#include "runs/shell_open.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.native()));
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [url] { QDesktopServices::openUrl(url); },
      Qt::QueuedConnection);
}

}  // namespace numdesk
