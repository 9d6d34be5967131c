#include "shell/help_topics.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "resources/string_table.hpp"

namespace numdesk {
namespace {

// What separates the help file from the topic inside it.
constexpr QStringView kTopicSeparator = u"::/";

}  // namespace

QString HelpTopicPath(const QString& topic) {
  const qsizetype separator = topic.indexOf(kTopicSeparator);
  const QString name =
      separator < 0 ? topic : topic.mid(separator + kTopicSeparator.size());
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ShowHelpTopic(int string_id) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(HelpTopicPath(LoadResourceString(string_id))));
}

}  // namespace numdesk
