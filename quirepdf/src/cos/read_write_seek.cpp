/*
 * Implements the seek, read and write bodies behind the file interface, and the box that lends the
 * file out. seek_to checks that an unsigned offset fits the signed seek before passing it on. The
 * file variant maps SeekFrom to a POSIX whence. The memory variant keeps its own position, which a
 * seek may move past the end until a write pads the gap with zeros. The box moves between Empty,
 * Full and Taken: take hands the file out once and stamps it with a process-wide ticket, refill
 * puts it back, and any other order stops the program.
 */
#include "cos/read_write_seek.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "stop_program.hpp"

namespace quirepdf::cos {

std::expected<std::uint64_t, platform::IoError> ReadWriteSeek::seek_to(std::uint64_t offset) {
  // Offsets above the int64 maximum, such as 2^63, would turn negative in the cast, so they fail
  // with EINVAL before any seek happens.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(platform::IoError::from_errno(EINVAL));
  return seek(SeekFrom::Start, static_cast<std::int64_t>(offset));
}

std::expected<std::uint64_t, platform::IoError> FileReadWriteSeek::seek(SeekFrom from,
                                                                        std::int64_t offset) {
  const int whence =
      from == SeekFrom::Start ? SEEK_SET : (from == SeekFrom::End ? SEEK_END : SEEK_CUR);
  return file_.seek(offset, whence);
}

std::expected<std::size_t, platform::IoError> MemoryReadWriteSeek::read(std::span<char> buffer) {
  // A position at or past the end, which a seek may leave, reads as the end of data: 0 bytes and
  // no error.
  if (position_ >= bytes_.size()) return 0;
  // Copies at most what is left: with 10 bytes, position 7 and a 5-byte buffer, count is 3 and the
  // position becomes 10.
  const std::size_t count = std::min<std::uint64_t>(buffer.size(), bytes_.size() - position_);
  std::memcpy(buffer.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

std::expected<std::size_t, platform::IoError> MemoryReadWriteSeek::write(std::string_view bytes) {
  // A position past the end, left by a seek, is reached first by padding with zero bytes, so the
  // write lands exactly there.
  if (position_ > bytes_.size()) bytes_.resize(position_, '\0');
  // Overwrites the bytes from the position up to the old end and appends the rest: writing 4 bytes
  // at 8 of 10 replaces 2 and grows the string to 12.
  bytes_.replace(position_, std::min<std::size_t>(bytes.size(), bytes_.size() - position_), bytes);
  position_ += bytes.size();
  return bytes.size();
}

std::expected<std::uint64_t, platform::IoError> MemoryReadWriteSeek::seek(SeekFrom from,
                                                                          std::int64_t offset) {
  const std::int64_t base = from == SeekFrom::Start ? 0
                            : from == SeekFrom::End ? static_cast<std::int64_t>(bytes_.size())
                                                    : static_cast<std::int64_t>(position_);
  // Only a result below zero fails; positions past the end are allowed. With 10 bytes, End and -11
  // fails, and End and +5 gives 15.
  if (offset < -base) return std::unexpected(platform::IoError::from_errno(EINVAL));
  position_ = static_cast<std::uint64_t>(base + offset);
  return position_;
}

std::unique_ptr<ReadWriteSeek> ReadWriteSeekBox::take(std::string label) {
  switch (state_) {
    case State::Empty: stop_program("Attempted to take an Empty ReadWriteSeekBox.");
    case State::Taken:
      stop_program("Attempted to take a ReadWriteSeekBox that was already taken by " + taken_by_ +
                   ".");
    case State::Full: break;
  }
  state_ = State::Taken;
  // Shared by every box in the process and atomic, so each take gets a ticket that no other take
  // has; the first take gets 1.
  static std::atomic<std::uint64_t> last_ticket{0};
  // Keeps the ticket of the take before this one, which takes_after compares against.
  previous_ticket_ = take_ticket_;
  take_ticket_ = ++last_ticket;
  taken_by_ = std::move(label);
  // Leaves file_ empty until refill hands one back.
  return std::move(file_);
}

void ReadWriteSeekBox::refill(std::unique_ptr<ReadWriteSeek> file) {
  switch (state_) {
    case State::Empty: stop_program("Attempted to refill a ReadWriteSeekBox that never was full.");
    case State::Full:
      stop_program("Attempted to refill a ReadWriteSeeekBox that was already full.");
    case State::Taken: break;
  }
  state_ = State::Full;
  taken_by_.clear();
  file_ = std::move(file);
}

}  // namespace quirepdf::cos
