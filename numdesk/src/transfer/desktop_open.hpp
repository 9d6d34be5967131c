#pragma once
// Opens files and web pages in the programs the desktop chooses for them, through xdg-open,
// and says so when none could: xdg-open missing, or ending with a failure (no program for the
// type, the file gone). Nothing waits for an opener, which may stay until the program it
// started ends: the window thread is told when it ends. Openers still running when the
// application ends run on, and the files they open stay.
#include <QString>

#include <filesystem>
#include <functional>

class QUrl;
class QWidget;

namespace numdesk {

// Opens `url`; when it cannot, `failed` runs on the window thread with the reason in words a
// user acts on. Called on the window thread.
void OpenOnDesktop(const QUrl& url, std::function<void(const QString& reason)> failed);

// Opens `url`, and when that fails says so in a message box over `parent` (the active window
// when null) that names the file and, for a local file, its folder. Called on the window thread.
void OpenOrSay(const QUrl& url, QWidget* parent);

// For tests: while set, `open` stands in for the desktop's opener and returns whether it
// opened the URL.
void ReplaceDesktopOpener(std::function<bool(const QUrl&)> open);

}  // namespace numdesk
