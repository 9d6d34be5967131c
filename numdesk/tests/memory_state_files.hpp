#pragma once
// Page state files kept in memory, for the list-file logic tested without pages or a window.
#include <QString>

#include <map>
#include <stdexcept>
#include <string>

#include "settings/page_state_files.hpp"

namespace numdesk::testing {

// The pages' state as one text; files are kept in memory, and a path in `unwritable` or
// missing from `files` fails as a real file would.
class MemoryStateFiles : public PageStateFiles {
 public:
  QString SettingsFilePath() override { return QStringLiteral("/settings"); }
  void Load(const QString& path, bool /*skip_list*/, bool /*must_exist*/) override {
    const auto found = files.find(path);
    if (found == files.end()) throw std::runtime_error("cannot read");
    text = found->second;
  }
  std::string Write(const QString& path) override {
    if (path == unwritable) throw std::runtime_error("cannot write");
    return files[path] = Text();
  }
  std::string Text() override {
    if (text_fails) throw std::runtime_error("cannot make the text");
    return text;
  }

  std::string text = "A";
  bool text_fails = false;
  std::map<QString, std::string> files;
  QString unwritable;
};

}  // namespace numdesk::testing
