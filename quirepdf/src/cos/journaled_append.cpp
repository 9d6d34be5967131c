/*
 * Holds back the first bytes of an appended update until the update's journal can be begun with
 * them. `write` gathers bytes in `held_` until `kOpeningSize` are held, and then `release` begins
 * the `UpdateJournal` with the document's length and those bytes before writing them through.
 * Every other call except the current-position query releases first, and after release writes go
 * straight to the file. `end` ends the journal, or syncs the data when bytes were released without
 * one.
 */
#include "cos/journaled_append.hpp"

#include <utility>

#include "cos/save.hpp"
#include "cos/whole_writes.hpp"

namespace quirepdf::cos {

std::expected<void, platform::IoError> JournaledAppend::release() {
  if (released_) return {};
  // A refused begin sticks: every later call fails with the same error, and no byte reaches the
  // document.
  if (refusal_) return std::unexpected(*refusal_);
  // Nothing written yet: nothing to record, and the next write is held as the first.
  if (held_.empty()) return {};
  auto begun = durable::UpdateJournal::begin(path_, *file_.disk_file(), length_, held_,
                                             std::move(prepared_));
  if (!begun) {
    refusal_ = begun.error();
    return std::unexpected(std::move(begun.error()));
  }
  journal_ = std::move(*begun);
  released_ = true;
  // `held_` is emptied before the write, so a failed write is not retried with the same bytes by a
  // later release.
  const std::string held = std::exchange(held_, {});
  return write_all(file_, held);
}

std::expected<std::size_t, platform::IoError> JournaledAppend::write(std::string_view bytes) {
  if (released_) return file_.write(bytes);
  held_.append(bytes);
  // The write that crosses `kOpeningSize` releases every held byte, its own included, yet still
  // reports its whole size as written.
  if (held_.size() >= durable::UpdateJournal::kOpeningSize) {
    if (auto released = release(); !released) return std::unexpected(std::move(released.error()));
  }
  return bytes.size();
}

std::expected<std::uint64_t, platform::IoError> JournaledAppend::seek(SeekFrom from,
                                                                      std::int64_t offset) {
  // Where the next byte goes, asked for each object's offset, needs no release.
  if (!released_ && from == SeekFrom::Current && offset == 0 && !refusal_)
    return length_ + held_.size();
  if (auto released = release(); !released) return std::unexpected(std::move(released.error()));
  return file_.seek(from, offset);
}

std::expected<std::size_t, platform::IoError> JournaledAppend::read(std::span<char> buffer) {
  if (auto released = release(); !released) return std::unexpected(std::move(released.error()));
  return file_.read(buffer);
}

std::expected<void, platform::IoError> JournaledAppend::flush() {
  if (auto released = release(); !released) return released;
  return file_.flush();
}

std::expected<void, platform::IoError> JournaledAppend::set_len(std::uint64_t length) {
  if (auto released = release(); !released) return released;
  return file_.set_len(length);
}

std::expected<void, platform::IoError> JournaledAppend::sync() {
  if (auto released = release(); !released) return released;
  return file_.sync();
}

std::expected<void, platform::IoError> JournaledAppend::end() {
  if (!journal_)
    return released_ ? file_.disk_file()->sync_data() : std::expected<void, platform::IoError>{};
  std::move(*journal_).end(*file_.disk_file());
  journal_.reset();
  return {};
}

}  // namespace quirepdf::cos
