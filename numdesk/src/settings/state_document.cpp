#include "settings/state_document.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/utf8.hpp"
#include "settings/file_bytes.hpp"
#include "settings/list_path_text.hpp"
#include "settings/local_path.hpp"
#include "settings/state_keys.hpp"
#include "settings/whole_file_replace.hpp"

namespace numdesk {
namespace {

// The deepest nesting of objects and arrays a state file is read with; the document itself
// needs two levels. Deeper values would be copied and written by recursion, which a hostile
// file could drive through the whole stack.
constexpr std::size_t kMaxDepth = 16;

// The library's tree builder, stopped with a parse error where the nesting grows too deep.
class BoundedDepthParser : public nlohmann::detail::json_sax_dom_parser<StateDocument> {
 public:
  explicit BoundedDepthParser(StateDocument& document) : json_sax_dom_parser(document, true) {}

  bool start_object(std::size_t elements) {
    Deeper();
    return json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    Deeper();
    return json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

 private:
  void Deeper() {
    if (++depth_ > kMaxDepth)
      throw StateDocument::parse_error::create(
          101, 0, fmt::format("objects and arrays nested deeper than {} levels", kMaxDepth),
          nullptr);
  }

  std::size_t depth_ = 0;
};

// The file's bytes as one JSON value; what follows that value is not looked at.
std::optional<StateDocument> ReadStateFile(const QString& path, UnreadableFile unreadable) {
  const auto bytes = ReadWholeFile(LocalPath(path));
  if (!bytes) {
    if (unreadable == UnreadableFile::Raise)
      throw StateFileError(platform::user_text(bytes.error()) + ".");
    return std::nullopt;
  }
  StateDocument document;
  BoundedDepthParser parser(document);
  StateDocument::sax_parse(*bytes, &parser, nlohmann::json::input_format_t::json, false);
  return document;
}

}  // namespace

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
  std::optional<StateDocument> read = ReadStateFile(path, unreadable);
  if (!read) return;
  StateDocument& document = *read;
  // The index operator on a writable value: a null root becomes an object, a missing member
  // reads as null, and any other root raises the type error before a page loads.
  if (!skip_list) pages.list.LoadJson(document[kListMember]);
  pages.bates.LoadJson(document[kBatesMember]);
  pages.run.LoadJson(document[kRunMember]);
  pages.rename.LoadJson(document[kRenameMember]);
}

void OpenStateDocument(const StateDocumentPages& pages, const QString& path) {
  StateDocument document = *ReadStateFile(path, UnreadableFile::Raise);
  // Every failure the list can raise comes before any page changes.
  const nlohmann::json& list = document[kListMember];
  (void)ListRowsFromJson(list);
  const std::array<std::pair<PageState*, const char*>, 3> pages_in_order{
      {{&pages.bates, kBatesMember}, {&pages.run, kRunMember}, {&pages.rename, kRenameMember}}};
  std::vector<nlohmann::json> kept;
  for (const auto& [page, member] : pages_in_order) kept.push_back(page->SaveJson());
  try {
    for (const auto& [page, member] : pages_in_order) page->LoadJson(document[member]);
  } catch (...) {
    for (std::size_t i = 0; i < pages_in_order.size(); ++i)
      pages_in_order[i].first->LoadJson(kept[i]);
    throw;
  }
  pages.list.LoadJson(list);
}

std::string WriteStateDocument(const StateDocumentPages& pages, const QString& path,
                               FileAccess access) {
  const std::string text = StateDocumentText(pages);
  const std::filesystem::path local = LocalPath(path);
  if (auto replaced = ReplaceFileWhole(local, text, access); !replaced)
    throw StateFileError(path, platform::utf8_lossy(local.native()), replaced.error());
  return text;
}

}  // namespace numdesk
