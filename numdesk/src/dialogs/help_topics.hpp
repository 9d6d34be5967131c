#pragma once
// The help pages: HTML files that the build places beside the program, one per wizard page,
// shown in the user's browser.
#include <QString>

#include <optional>

class QUrl;
class QWidget;

namespace numdesk {

// String resources naming the topics, one per wizard page and one for Quick Labels.
inline constexpr int kHelpAbout = 61288;
inline constexpr int kHelpDocuments = 61289;
inline constexpr int kHelpBates = 61290;
inline constexpr int kHelpRun = 61291;
inline constexpr int kHelpRename = 61294;
inline constexpr int kHelpQuickLabels = 61298;

// The file of help topic `topic` ("numerel.chm::/bates.html"): its name after "::/", in the
// folder of the running program, whatever the current folder is.
QString HelpTopicPath(const QString& topic);

// Opens the help topic of string resource `string_id`; when no program can show it, a message
// box over `parent` names the file and its folder.
void ShowHelpTopic(int string_id, QWidget* parent);

// A dialog that has a topic of its own names it here; F1 in it, or in a message box over it,
// opens that topic. A dialog that names none shows the topic of the window under it.
void SetHelpTopic(QWidget& dialog, int string_id);
std::optional<int> NamedHelpTopic(const QWidget& dialog);

// Opens `url` in the user's browser, or says in a message box over `parent` that it could not.
void OpenInBrowser(const QUrl& url, QWidget* parent);

}  // namespace numdesk
