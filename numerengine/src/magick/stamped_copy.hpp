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

  // Notes the copy, then creates it empty with mode 0600 beside the image under a fresh name:
  // the image's stem, a hyphen, ten random characters and its extension. `mode` is the image's,
  // which the copy takes in settle().
  static platform::Result<StampedCopy> create(const ImagePlace& image, unsigned mode);

  // Absolute; empty when nothing is owned.
  std::filesystem::path path() const;
  // The image was reached through a symbolic link.
  bool through_link() const noexcept { return through_link_; }

  // After the script: the copy as ImageMagick wrote it or, when it left ours empty and wrote
  // the frames to files of their own, the first of those ("{stem}-0{extension}"); either then
  // gets the image's mode.
  platform::Result<void> settle();

  // The copy takes the image's place in their folder, while that name still holds the image
  // that was stamped; from then on it is the image. Fails, leaving both, otherwise.
  std::expected<void, platform::IoError> replace_image();

  // The copy stays from now on: it was moved into place.
  void release() noexcept;

 private:
  void remove() noexcept;

  platform::UniqueFd folder_;
  CopyNote note_;
  HeldNote held_;
  std::string image_name_;
  bool through_link_ = false;
};

}  // namespace numerengine::magick
