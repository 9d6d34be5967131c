#include "settings/state_document.hpp"

#include <fmt/format.h>
#include <sstream>

#include "platform/utf8.hpp"
#include "settings/file_bytes.hpp"
#include "settings/local_path.hpp"
#include "settings/state_keys.hpp"
#include "settings/whole_file_replace.hpp"

namespace numdesk {

StateDocument BuildStateDocument(const StateDocumentPages& pages) {
  StateDocument document = StateDocument::object();
  pages.list.SaveJson(document[kListMember]);
  document[kBatesMember] = pages.bates.SaveJson();
  document[kRunMember] = pages.run.SaveJson();
  document[kRenameMember] = pages.rename.SaveJson();
  return document;
}

std::string StateDocumentText(const StateDocumentPages& pages) {
  return BuildStateDocument(pages).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

void LoadStateDocument(const StateDocumentPages& pages, const QString& path, bool skip_list,
                       UnreadableFile unreadable) {
  const auto bytes = ReadWholeFile(LocalPath(path));
  if (!bytes) {
    if (unreadable == UnreadableFile::Raise) throw StateFileError(bytes.error().text());
    return;
  }
  // One value is read; what follows it is not looked at.
  std::istringstream stream(*bytes);
  StateDocument document;
  stream >> document;
  // The index operator on a writable value: a null root becomes an object, a missing member
  // reads as null, and any other root raises the type error before a page loads.
  if (!skip_list) pages.list.LoadJson(document[kListMember]);
  pages.bates.LoadJson(document[kBatesMember]);
  pages.run.LoadJson(document[kRunMember]);
  pages.rename.LoadJson(document[kRenameMember]);
}

std::string WriteStateDocument(const StateDocumentPages& pages, const QString& path) {
  const std::string text = StateDocumentText(pages);
  const std::filesystem::path local = LocalPath(path);
  if (auto replaced = ReplaceFileWhole(local, text); !replaced) {
    throw StateFileError(
        fmt::format("{}: {}", platform::utf8_lossy(local.native()), replaced.error().text()));
  }
  return text;
}

}  // namespace numdesk
