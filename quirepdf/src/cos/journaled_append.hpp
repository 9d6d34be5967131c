#pragma once
// The document's file while an update is appended to it in place, with the update's journal.
// The journal records the update's first bytes, so the first of them are held back until
// enough are known (or the update ends, or the file is asked anything else); the journal is
// begun with them, and only then does a byte reach the document.
#include <filesystem>
#include <optional>
#include <string>

#include "cos/read_write_seek.hpp"
#include "durable/update_journal.hpp"

namespace quirepdf::cos {

class JournaledAppend final : public ReadWriteSeek {
 public:
  // `file` is the document's disk file at `path`, positioned at its end, `length`; `prepared`
  // is the record begun for this update before, if any.
  JournaledAppend(ReadWriteSeek& file, std::filesystem::path path, std::uint64_t length,
                  std::optional<durable::PreparedJournal> prepared = std::nullopt)
      : file_(file), path_(std::move(path)), length_(length), prepared_(std::move(prepared)) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override;
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from, std::int64_t offset) override;
  std::expected<void, platform::IoError> flush() override;
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override;
  std::expected<void, platform::IoError> sync() override;
  bool wants_buffer() const override { return file_.wants_buffer(); }
  const platform::File* disk_file() const override { return file_.disk_file(); }

  // Why the journal could not be begun, refusing the update; nothing when it was begun or
  // went without.
  const std::optional<platform::IoError>& refusal() const { return refusal_; }
  // The update is complete, or was cut back out: its journal ends once the syncer has put it
  // on the disk; an update without a journal is synced now, and fails when it cannot be.
  std::expected<void, platform::IoError> end();

 private:
  // Begins the journal with the held bytes, then writes them.
  std::expected<void, platform::IoError> release();

  ReadWriteSeek& file_;
  std::filesystem::path path_;
  std::uint64_t length_;
  bool released_ = false;
  std::string held_;
  std::optional<durable::PreparedJournal> prepared_;
  std::optional<durable::UpdateJournal> journal_;
  std::optional<platform::IoError> refusal_;
};

}  // namespace quirepdf::cos
