#include "dialogs/help_topics.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include "resources/string_table.hpp"
#include "transfer/desktop_open.hpp"

namespace numdesk {
namespace {

// What separates the help file from the topic inside it.
constexpr QStringView kTopicSeparator = u"::/";

}  // namespace

QString HelpTopicPath(const QString& topic) {
  const qsizetype separator = topic.indexOf(kTopicSeparator);
  const QString name = separator < 0 ? topic : topic.mid(separator + kTopicSeparator.size());
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ShowHelpTopic(int string_id, QWidget* parent) {
  OpenInBrowser(QUrl::fromLocalFile(HelpTopicPath(LoadResourceString(string_id))), parent);
}

void OpenInBrowser(const QUrl& url, QWidget* parent) { OpenOrSay(url, parent); }

}  // namespace numdesk
