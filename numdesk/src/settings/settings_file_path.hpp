#pragma once
// Where the user's last state waits for the next run: string 61299 "Numerel4.settings" in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), which is made when missing.
#include <QString>

namespace numdesk {

// The file's full path; the name alone when the folder is unknown or cannot be made.
QString GetSettingsFilePath();

}  // namespace numdesk
