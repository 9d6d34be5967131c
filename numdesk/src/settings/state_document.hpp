#pragma once
// The wizard pages' state as one JSON object with the members "Bates", "List", "Rename" and
// "Run". The same object is the settings file that carries the user's last state to the next
// run and every document-list file (".nmv4") that the user saves and opens by name. A file
// holds the library's compact text: members and keys in byte order, no indentation and no
// spaces, non-ASCII text as UTF-8, no line break at the end.
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/io_error.hpp"
#include "platform/io_error_user_text.hpp"

#include "settings/dialog_json_binder.hpp"
#include "settings/whole_file_replace.hpp"

namespace numdesk {

// The JSON library's value with its keys in byte order, as the files hold them.
using StateDocument = nlohmann::json;

// A page that keeps its state in one member: Bates Numbers, Run and Rename.
class PageState {
 public:
  virtual ~PageState() = default;
  // `member` may be null (missing); the first key missing or of another type raises the JSON
  // library's type error, and the keys before it stay loaded.
  virtual void LoadJson(const nlohmann::json& member) = 0;
  virtual nlohmann::json SaveJson() = 0;
};

// The document list's rows, one UTF-8 string each (list_path_text.hpp), as the "List" member.
class DocumentListState {
 public:
  virtual ~DocumentListState() = default;
  // Replaces the rows; `list` may be null (missing), which holds no rows.
  virtual void LoadJson(const nlohmann::json& list) = 0;
  // Makes `list` an array of the rows, empty for an empty list.
  virtual void SaveJson(nlohmann::json& list) = 0;
};

struct StateDocumentPages {
  DocumentListState& list;
  PageState& bates;
  PageState& run;
  PageState& rename;
};

// A settings or document-list file that could not be read or written.
class StateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // "<path>: <reason>." in the system's words; the path and the error number are kept apart
  // for the messages that say what to do.
  StateFileError(QString path, const std::string& path_utf8, const platform::IoError& error)
      : std::runtime_error(path_utf8 + ": " + platform::user_text(error) + "."),
        path_(std::move(path)),
        os_code_(error.os_code()) {}

  // Empty, and no number, when the error names no file.
  const QString& path() const { return path_; }
  std::optional<int> os_code() const { return os_code_; }

 private:
  QString path_;
  std::optional<int> os_code_;
};

// Built from the pages in the order List, Bates, Run, Rename.
StateDocument BuildStateDocument(const StateDocumentPages& pages);
// The document's compact text: what WriteStateDocument puts into a file, byte for byte.
std::string StateDocumentText(const StateDocumentPages& pages);

enum class UnreadableFile { Ignore, Raise };

// Loads the file into the pages: the list unless `skip_list`, then Bates, Run and Rename. A
// file that cannot be read loads nothing; with UnreadableFile::Raise that is a StateFileError.
// Text that is no JSON, or whose objects and arrays nest deeper than a state file ever does,
// raises the library's parse error before any page loads, a root that is
// not an object (nor null) its type error; a page's type error leaves the pages before it
// loaded and the rest as they were.
void LoadStateDocument(const StateDocumentPages& pages, const QString& path, bool skip_list,
                       UnreadableFile unreadable = UnreadableFile::Ignore);

// Loads a document-list file that the user opens by name, whole or not at all: a file that
// cannot be read, is no JSON, or holds a member or key that a page cannot take raises the
// error of LoadStateDocument, and every page keeps what it held. The list loads last, once
// every other page has taken its member, and a list whose documents cannot be counted still
// loads.
void OpenStateDocument(const StateDocumentPages& pages, const QString& path);

// Replaces the file at `path` with the pages' state and returns the text written; raises
// StateFileError, with the path and the reason, when it cannot, and the file is then left as
// it was.
std::string WriteStateDocument(const StateDocumentPages& pages, const QString& path,
                               FileAccess access = FileAccess::kShared);

}  // namespace numdesk
