#pragma once
// The Insert command: the user's documents folder opened in the file manager, from which
// documents can be dragged onto the list.
#include <QString>
#include <QUrl>

#include <functional>

namespace numdesk {

// Opens a URL as the desktop does (QDesktopServices::openUrl).
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener DesktopUrlOpener();

// The user's documents folder, created when missing; "/" when it cannot be had.
QString DocumentsFolderForInsert();

// Opens DocumentsFolderForInsert with `open`; failures are silent.
void OpenDocumentsFolder(const UrlOpener& open);

}  // namespace numdesk
