/*
 * Locks an image's file for a replace or a move. lock_image reopens the name and, under the lock,
 * checks it against the stamped state; lock_image_as_opened reopens the undo's open file through
 * its descriptor name, so the lock lands on that very file, then checks the name still leads to
 * it.
 */
#include "magick/locked_image.hpp"

#include "cos/save.hpp"

namespace numerengine::magick {

platform::Result<LockedImage> lock_image(
    const std::filesystem::path& image,
    const std::optional<quirepdf::durable::FileState>& stamped) {
  const std::string shown = quirepdf::cos::display_path(image);
  auto opened = platform::File::open_document(image);
  if (!opened) return platform::fail(std::move(opened.error()), "Open " + shown + " to lock it");
  auto lock = quirepdf::durable::LockedDocument::take(*opened);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (auto same = lock->expect_at(stamped, image, shown); !same)
    return std::unexpected(std::move(same.error()));
  return LockedImage{std::move(*opened), std::move(*lock)};
}

platform::Result<LockedImage> lock_image_as_opened(const std::filesystem::path& image,
                                                   const platform::File& opened) {
  const std::string shown = quirepdf::cos::display_path(image);
  // The /proc name gives a fresh descriptor of the same file even if `image` was renamed or
  // replaced meanwhile.
  auto again = platform::File::open_document(opened.descriptor_path());
  if (!again) return platform::fail(std::move(again.error()), "Open " + shown + " to lock it");
  auto lock = quirepdf::durable::LockedDocument::take(*again);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (auto named = lock->still_named(image, shown); !named)
    return std::unexpected(std::move(named.error()));
  return LockedImage{std::move(*again), std::move(*lock)};
}

}  // namespace numerengine::magick
