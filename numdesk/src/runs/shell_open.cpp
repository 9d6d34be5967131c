#include "runs/shell_open.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include "messages/thread_handover.hpp"
#include "settings/local_path.hpp"
#include "transfer/desktop_open.hpp"
#include "transfer/uri_list_paths.hpp"

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path) {
  const QUrl url = LocalFileUrl(PathText(path));
  // The file stays when the application ends: the user may print it from the viewer later.
  QMetaObject::invokeMethod(QCoreApplication::instance(),
                            HandedOver([url] { OpenOrSay(url, nullptr); }), Qt::QueuedConnection);
}

}  // namespace numdesk
