#pragma once
// Page counting: the pages of a PDF file as its page tree's root states them, or the frames of
// a JPEG or TIFF file as ImageMagick lists them. Nothing on disk changes.
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// The handler of "/nmv/countpages" and of the count-pages command.
HandlerResult<numerel::CountPagesResponse> count_file_pages(
    const numerel::CountPagesRequest& request);

}  // namespace numerengine::server
