#include "server/undo_from_private_data.hpp"

#include <optional>
#include <string>

#include "cos/document.hpp"
#include "cos/path_lookup.hpp"
#include "cos/save.hpp"
#include "platform/log.hpp"
#include "server/error.hpp"
#include "server/error_translation.hpp"
#include "server/private_page_undo.hpp"
#include "server/private_record_undo.hpp"
#include "server/recorded_file_name.hpp"
#include "server/rename_without_replacing.hpp"
#include "server/undo_reply.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::undo";
// Not a marker: the update of this undo is not a revision that a later undo could cut away.
constexpr std::string_view kSeparator = "\n";

namespace cos = quirepdf::cos;
using numerlib::server::Error;
using numerlib::server::from_error_chain;
using numerlib::server::from_io_error;

// The exact bytes of the recorded /FileName: a name that is no valid UTF-8 still names exactly
// one file, and any other spelling of it would name another. None when there is no such string.
std::optional<std::string> recorded_file_name(cos::Document& document,
                                              const cos::Dictionary& record) {
  auto value = cos::lookup<cos::Object>(document, record, {"FileName"});
  if (value && value->as_ref()) value = document.get_object(*value->as_ref());
  if (!value) return std::nullopt;
  const std::string* bytes = value->as_string_bytes();
  return bytes != nullptr ? std::optional<std::string>(*bytes) : std::nullopt;
}

}  // namespace

HandlerResult<numerel::UndoResponse> undo_from_private_data(
    std::unique_ptr<cos::FileReadWriteSeek> file, const std::filesystem::path& path) {
  const int fd = file->file().fd();
  auto loaded = cos::Document::load(std::move(file), path);
  if (!loaded) return std::unexpected(from_error_chain(std::move(loaded.error())));
  cos::Document& document = *loaded;

  auto record =
      cos::lookup<cos::Dictionary>(document, document.trailer(), {"Root", "PieceInfo", "Numerel"});
  if (!record) {
    LOG_DEBUG(kTarget, "{} holds no record of a stamp: {}", cos::display_path(path),
              record.error().text());
    return std::unexpected(Error::from_code(numerel::NoUndoHistory));
  }
  // Updates written here would be plain text inside an encrypted document.
  if (document.is_encrypted()) return std::unexpected(Error::from_code(numerel::Encrypted));

  // Settled before anything is written: a name that is refused or taken leaves the file as it was.
  std::optional<std::filesystem::path> target;
  if (auto recorded = recorded_file_name(document, *record)) {
    auto found = rename_target(path, fd, *recorded);
    if (!found) return std::unexpected(from_io_error(std::move(found.error())));
    target = std::move(*found);
  }

  if (auto undone = undo_document_record(document, *record); !undone)
    return std::unexpected(from_error_chain(std::move(undone.error())));
  if (auto undone = undo_page_dodges(document); !undone)
    return std::unexpected(from_error_chain(std::move(undone.error())));

  document.compact_new_objects();
  // The old name comes back under the lock of the undo's update; a rename that fails takes the
  // update back out.
  std::optional<platform::IoError> rename_failed;
  const cos::AfterAppend rename = [&]() -> platform::Result<void> {
    if (!target) return {};
    auto renamed = rename_without_replacing(path, *target);
    if (renamed) return {};
    rename_failed = renamed.error();
    return platform::fail(std::move(renamed.error()));
  };
  const auto rng = cos::boxed_thread_rng();
  if (auto saved = cos::save_changes(document, kSeparator, *rng, rename); !saved) {
    if (rename_failed) return std::unexpected(from_io_error(std::move(*rename_failed)));
    return std::unexpected(from_error_chain(std::move(saved.error())));
  }
  return undo_reply(target);
}

}  // namespace numerengine::server
