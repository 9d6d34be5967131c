/*
 * Finds the user's documents folder, creating it when missing, and opens it through a URL opener
 * that can be swapped; the default uses QDesktopServices.
 */
#include "transfer/documents_folder.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

namespace numdesk {

UrlOpener DesktopUrlOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString DocumentsFolderForInsert() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // An empty location or a failed mkpath falls back to "/", so a path to open is always returned.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return QStringLiteral("/");
  return folder;
}

void OpenDocumentsFolder(const UrlOpener& open) {
  (void)open(QUrl::fromLocalFile(DocumentsFolderForInsert()));
}

}  // namespace numdesk
