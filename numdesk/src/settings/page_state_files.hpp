#pragma once
// How the wizard view reads and writes its pages' state: the settings file, at start and at
// the end, and the document-list files the user opens and saves. Failures are exceptions.
#include <QString>

#include <string>

namespace numdesk {

class PageStateFiles {
 public:
  virtual ~PageStateFiles() = default;
  virtual QString SettingsFilePath() = 0;
  // Reads `path` into the pages; the document list is left alone with `skip_list`. A file
  // that cannot be read loads nothing; with `must_exist` (a list the user opens) that is an
  // error, and a file that fails in any way leaves every page as it was.
  virtual void Load(const QString& path, bool skip_list, bool must_exist) = 0;
  // Writes the pages' state to `path`; the text written.
  virtual std::string Write(const QString& path) = 0;
  // Writes the pages' state to the settings file, which is the user's alone.
  virtual std::string WriteSettings() { return Write(SettingsFilePath()); }
  // The pages' state as Write puts it into a file.
  virtual std::string Text() = 0;
};

}  // namespace numdesk
