#include "transfer/desktop_open.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QUrl>

#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"
#include "resources/string_table.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

std::function<bool(const QUrl&)>& ReplacedOpener() {
  static std::function<bool(const QUrl&)> open;
  return open;
}

// xdg-open's exit statuses, in words a user acts on.
QString ReasonOf(const platform::ExitStatus& status) {
  switch (status.code.value_or(-1)) {
    case 2: return QStringLiteral("It was not found.");
    case 3:
      return QStringLiteral(
          "No program is set up to open it: xdg-open found none for its type. Install one, or "
          "choose one for this type in the desktop's settings.");
    default:
      return QStringLiteral("xdg-open could not open it (%1).")
          .arg(QString::fromStdString(status.text()));
  }
}

QString NoOpenerReason() {
  return QStringLiteral(
      "No program was found to show it: xdg-open (of the package xdg-utils) or the one that "
      "BROWSER names.");
}

// The openers that run, watched through their process descriptors; one object, a child of the
// application, so it ends with it. The files they open stay: a viewer may still show them.
class DesktopOpeners : public QObject {
 public:
  static DesktopOpeners& Instance() {
    static QPointer<DesktopOpeners> openers;
    if (!openers) {
      openers = new DesktopOpeners(QCoreApplication::instance());
      openers->setObjectName(QStringLiteral("desktop openers"));
    }
    return *openers;
  }

  ~DesktopOpeners() override {
    for (Running& running : running_) running.process.detach();
  }

  void Open(const QUrl& url, std::function<void(const QString&)> failed) {
    const std::string target = url.isLocalFile() ? LocalPath(url.toLocalFile()).native()
                                                 : url.toString(QUrl::FullyEncoded).toStdString();
    auto process =
        platform::ChildProcess::spawn({"xdg-open", {target}}, platform::ChildOutput::DiscardAll);
    if (!process) {
      // Without xdg-open the toolkit's own ways (BROWSER, say) may still do.
      if (!QDesktopServices::openUrl(url)) failed(NoOpenerReason());
      return;
    }
    // (glibc 2.36 declares pidfd_open without C linkage, so the call goes by its number.)
    platform::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, process->pid(), 0)));
    if (!ended.valid()) {
      process->detach();  // no way to learn how it ends without waiting for it
      return;
    }
    auto* notifier = new QSocketNotifier(ended.get(), QSocketNotifier::Read, this);
    running_.push_back(Running{std::move(*process), std::move(ended), notifier, std::move(failed)});
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] { Ended(notifier); });
  }

 private:
  struct Running {
    platform::ChildProcess process;
    platform::UniqueFd ended;
    QSocketNotifier* notifier;
    std::function<void(const QString&)> failed;
  };

  using QObject::QObject;

  void Ended(QSocketNotifier* notifier) {
    const auto found = std::ranges::find(running_, notifier, &Running::notifier);
    if (found == running_.end()) return;
    Running running = std::move(*found);
    running_.erase(found);
    running.notifier->setEnabled(false);
    running.notifier->deleteLater();
    const auto status = running.process.try_wait();
    if (status && *status && !(*status)->success()) running.failed(ReasonOf(**status));
  }

  std::vector<Running> running_;
};

}  // namespace

void OpenOnDesktop(const QUrl& url, std::function<void(const QString& reason)> failed) {
  if (const auto& replaced = ReplacedOpener()) {
    if (!replaced(url)) failed(NoOpenerReason());
    return;
  }
  DesktopOpeners::Instance().Open(url, std::move(failed));
}

void OpenOrSay(const QUrl& url, QWidget* parent) {
  QPointer<QWidget> owner(parent);
  OpenOnDesktop(url, [url, owner, parent](const QString& reason) {
    QString text = QStringLiteral("Could not open %1.\r\n\r\n%2")
                       .arg(url.toDisplayString(QUrl::PreferLocalFile), reason);
    if (url.isLocalFile()) {
      std::filesystem::path file = LocalPath(url.toLocalFile());
      // A folder's URL may end in a slash, which leaves its path no name.
      if (!file.has_filename()) file = file.parent_path();
      std::error_code error;
      const bool folder = std::filesystem::is_directory(file, error);
      text += QStringLiteral("\r\n\r\nThe %1 %2 is in the folder %3.")
                  .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"),
                       PathText(file.filename()), PathText(file.parent_path()));
    }
    QWidget* over =
        owner ? owner.data() : (parent == nullptr ? QApplication::activeWindow() : nullptr);
    QMessageBox::warning(over, LoadResourceString(128), text, QMessageBox::Ok);
  });
}

void ReplaceDesktopOpener(std::function<bool(const QUrl&)> open) {
  ReplacedOpener() = std::move(open);
}

}  // namespace numdesk
