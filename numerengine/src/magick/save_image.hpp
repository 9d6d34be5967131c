#pragma once
// Saving a stamped image: its stamped copy takes the image's place, or the new name.
#include <filesystem>

#include "server/handler_result.hpp"
#include "server/numerel.pb.h"
#include "server/pending_save.hpp"

namespace numerengine::magick {

// An empty `new_path` (or the image's own name) keeps the image's name: the copy replaces the
// image's file where it is, also when the image was reached through a symbolic link, which
// stays a link. The copy replaces the image itself, never another file: a new name that is
// taken by another file fails (AlreadyExists), and the copy is removed. Once the copy stands
// under the new name, the image's old file is removed. An image reached through a link is not
// renamed (BadRequest, nothing saved): the new name would stand beside the link.
server::HandlerResult<numerel::SaveResponse> save_image(server::PendingSave::Image pending,
                                                        const std::filesystem::path& new_path);

}  // namespace numerengine::magick
