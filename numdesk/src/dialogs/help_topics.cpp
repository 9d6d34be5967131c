/*
 * Turns a help topic string into a file path beside the program and opens it in the browser, and
 * keeps a dialog's topic number as a Qt dynamic property, so that F1 handling can ask a dialog for
 * its own topic.
 */
#include "dialogs/help_topics.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <QWidget>

#include "resources/string_table.hpp"
#include "transfer/desktop_open.hpp"

namespace numdesk {
namespace {

// What separates the help file from the topic inside it.
constexpr QStringView kTopicSeparator = u"::/";
// The dialog's property that holds its topic's string number.
constexpr const char* kTopicProperty = "numdeskHelpTopic";

}  // namespace

QString HelpTopicPath(const QString& topic) {
  const qsizetype separator = topic.indexOf(kTopicSeparator);
  // With no separator the whole topic is the file name; "numerel.chm::/bates.html" gives
  // "bates.html".
  const QString name = separator < 0 ? topic : topic.mid(separator + kTopicSeparator.size());
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ShowHelpTopic(int string_id, QWidget* parent) {
  OpenInBrowser(QUrl::fromLocalFile(HelpTopicPath(LoadResourceString(string_id))), parent);
}

void SetHelpTopic(QWidget& dialog, int string_id) { dialog.setProperty(kTopicProperty, string_id); }

std::optional<int> NamedHelpTopic(const QWidget& dialog) {
  const QVariant topic = dialog.property(kTopicProperty);
  // An invalid variant means SetHelpTopic was never called on this dialog.
  if (!topic.isValid()) return std::nullopt;
  return topic.toInt();
}

void OpenInBrowser(const QUrl& url, QWidget* parent) { OpenOrSay(url, parent); }

}  // namespace numdesk
