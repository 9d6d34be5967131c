#pragma once
// Saving the pending stamp: the savers behind "/nmv/save". An empty new path keeps the name.
// Both write nothing when the path no longer names the file as the stamp found it.
#include <filesystem>

#include "server/handler_result.hpp"
#include "server/numerel.pb.h"
#include "server/pending_save.hpp"

namespace numerengine::server {

HandlerResult<numerel::SaveResponse> save_pdf(PendingSave::Pdf pending,
                                              const std::filesystem::path& new_path);
HandlerResult<numerel::SaveResponse> save_image(PendingSave::Image pending,
                                                const std::filesystem::path& new_path);

}  // namespace numerengine::server
