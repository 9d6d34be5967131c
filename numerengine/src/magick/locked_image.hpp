#pragma once
// An image's file under the document lock, for the change that puts a copy in its place or
// moves it to a new name: the lock is taken on the file that the image's name holds now, and
// held only while that is still the file as it was stamped. Two engines saving stamps of one
// image therefore replace it one after the other, and the second finds it changed.
#include <filesystem>
#include <optional>

#include "durable/document_lock.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

struct LockedImage {
  platform::File file;                     // the image's file, open to be locked
  quirepdf::durable::LockedDocument lock;  // declared after `file`: let go before it closes
};

// Opens `image` (symbolic links followed, as the stamp opened it), takes its lock, and checks
// under it that `image` still names the file as `stamped` found it; otherwise the error of a
// file changed after its stamp, as a PDF's save gives.
platform::Result<LockedImage> lock_image(
    const std::filesystem::path& image, const std::optional<quirepdf::durable::FileState>& stamped);

// The lock of `opened`, the image's file as an undo read it (opened anew to be locked), taken
// only while `image` still names that very file.
platform::Result<LockedImage> lock_image_as_opened(const std::filesystem::path& image,
                                                   const platform::File& opened);

}  // namespace numerengine::magick
