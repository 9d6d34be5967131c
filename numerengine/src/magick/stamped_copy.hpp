#pragma once
// The stamped copy of an image, written beside the image (where the file is, not beside a link
// to it) and waiting for its save. Until it is saved it goes again when dropped: removed
// through its folder's descriptor, and only while it is still the file that the engine made.
// A note of it in the engine's own folder (copy_note) lets a later engine take it back when
// this one is killed first.
#include <expected>
#include <filesystem>
#include <string>

#include "magick/copy_note.hpp"
#include "magick/image_place.hpp"
#include "platform/error_chain.hpp"
#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::magick {

class StampedCopy {
 public:
  StampedCopy() = default;  // owns nothing
  StampedCopy(StampedCopy&& other) noexcept = default;
  StampedCopy& operator=(StampedCopy&& other) noexcept;
  StampedCopy(const StampedCopy&) = delete;
  StampedCopy& operator=(const StampedCopy&) = delete;
  ~StampedCopy();

  // Writes the finished stamped image (`result`, open) beside the image as an unnamed file
  // with the image's `mode`, synced, notes it, and only then gives it a fresh name there
  // (added_name), which never replaces anything. Where the folder holds no unnamed files, the
  // copy is noted, created empty with mode 0600 and O_EXCL under its name, and written through
  // that descriptor.
  static platform::Result<StampedCopy> bring_in(const ImagePlace& image, unsigned mode,
                                                const platform::File& result);

  // Absolute; empty when nothing is owned.
  std::filesystem::path path() const;
  // The image was reached through a symbolic link.
  bool through_link() const noexcept { return through_link_; }

  // The copy takes the image's place in their folder, while that name still holds the image
  // that was stamped; from then on it is the image. Fails, leaving both, otherwise.
  std::expected<void, platform::IoError> replace_image();

  // Fails unless the copy's name still holds the very file that was written (someone who can
  // write the folder may have put another file or a link there).
  std::expected<void, platform::IoError> check_still_there() const;

  // The copy stays from now on: it was moved into place.
  void release() noexcept;

 private:
  void remove() noexcept;
  // Writes the note, or writes it anew.
  platform::Result<void> note(bool first);
  platform::Result<StampedCopy> write_named(const platform::File& result,
                                            const std::string& failed);

  platform::UniqueFd folder_;
  CopyNote note_;
  HeldNote held_;
  std::string image_name_;
  bool through_link_ = false;
};

}  // namespace numerengine::magick
