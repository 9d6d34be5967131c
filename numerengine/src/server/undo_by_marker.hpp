#pragma once
// Undo of the newest stamped revision of a PDF file: the file is cut back to where the last
// end-of-revision marker begins, and gets back the name its rename line records.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "durable/document_lock.hpp"
#include "cos/read_write_seek.hpp"
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// `file` is the document opened at `path` (read-write, or read-only), `locked` its lock, under
// which `marker_offset`, where its last marker begins, was found. Gives the file back its old
// name first, then cuts it in place; a file that cannot be cut is rebuilt by copying. The lock
// goes, and the file is closed, when this returns.
HandlerResult<numerel::UndoResponse> undo_by_marker(
    std::unique_ptr<quirepdf::cos::FileReadWriteSeek> file, const std::filesystem::path& path,
    std::uint64_t marker_offset, quirepdf::durable::LockedDocument& locked);

}  // namespace numerengine::server
