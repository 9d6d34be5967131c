#pragma once
// Undo of a PDF file that holds no end-of-revision marker (a tool rewrote it, dropping the
// comments): every stamp recorded in the document's private data is undone at once, and the
// changes are appended as one incremental update behind a line feed.
#include <filesystem>
#include <memory>

#include "cos/read_write_seek.hpp"
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// `file` is the document opened at `path`. NoUndoHistory, with the file unchanged, when the
// document holds no record. The reply names the file's new path when the record gave it back
// its name from before a renaming save. The file is closed when this returns.
HandlerResult<numerel::UndoResponse> undo_from_private_data(
    std::unique_ptr<quirepdf::cos::FileReadWriteSeek> file, const std::filesystem::path& path);

}  // namespace numerengine::server
