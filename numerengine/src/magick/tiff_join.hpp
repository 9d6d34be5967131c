#pragma once
// Frames joined into one TIFF file as they are: a frame's directory and the bytes that it points
// at (its strips or tiles, and tag values too long for the directory) are copied, and only the
// offsets change. Nothing is decoded or encoded again, so a frame keeps its compressed bytes.
// Classic TIFF only, in one byte order, and only directories whose every tag is one known to
// hold no offset but those rewritten here: any other frame is left to tiffcp (join_tiff_frames).
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

class TiffJoiner {
 public:
  // Joins frames to the end of `output`, a file in the job's own folder that is made by the
  // first frame (by this joiner or by tiffcp).
  explicit TiffJoiner(std::filesystem::path output) : output_(std::move(output)) {}

  // Appends the directory at `directory` of the open TIFF `frame` (0: its first) and its data.
  // False, with nothing written, when the frame is not one that this joiner copies.
  platform::Result<bool> append(const platform::File& frame, std::uint64_t directory = 0);

  // Whether append would copy the directory at `directory` of `frame`.
  platform::Result<bool> can_append(const platform::File& frame, std::uint64_t directory);

  // Another program appended frames to the output (or made it): the chain of directories is
  // followed to its new end.
  platform::Result<void> follow_chain();

  // The output has been made.
  bool started() const;
  // The bytes written to the output so far.
  std::uint64_t written() const noexcept { return end_; }

  const std::filesystem::path& output() const noexcept { return output_; }

 private:
  platform::Result<void> start(bool little);

  std::filesystem::path output_;
  std::optional<platform::File> file_;
  bool little_ = true;
  std::uint64_t end_ = 0;         // where the next bytes go
  std::uint64_t next_field_ = 0;  // where the last directory names the next one (4: the header)
};

}  // namespace numerengine::magick
