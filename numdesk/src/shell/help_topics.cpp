/*
 * Turns a help topic string into a file beside the executable and opens it with the desktop's URL
 * handler. It warns the user when nothing opens it.
 */
#include "shell/help_topics.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

#include "resources/string_table.hpp"

namespace numdesk {
namespace {

// What separates the help file from the topic inside it.
constexpr QStringView kTopicSeparator = u"::/";

}  // namespace

QString HelpTopicPath(const QString& topic) {
  const qsizetype separator = topic.indexOf(kTopicSeparator);
  // Everything up to and including "::/" is dropped: "guide::/stamp.html" gives "stamp.html", and
  // a topic without the separator is used whole.
  const QString name =
      separator < 0 ? topic : topic.mid(separator + kTopicSeparator.size());
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ShowHelpTopic(int string_id, QWidget* parent) {
  OpenInBrowser(QUrl::fromLocalFile(HelpTopicPath(LoadResourceString(string_id))), parent);
}

void OpenInBrowser(const QUrl& url, QWidget* parent) {
  // Only a failure to hand the URL over is reported; what the browser then does is not checked.
  if (QDesktopServices::openUrl(url)) return;
  QMessageBox::warning(
      parent, LoadResourceString(128),
      QStringLiteral("Could not open %1.\r\n\r\nNo program was found to show it in a browser: "
                     "xdg-open (of the package xdg-utils) or the one that BROWSER names.")
          .arg(url.toDisplayString(QUrl::PreferLocalFile)),
      QMessageBox::Ok);
}

}  // namespace numdesk
