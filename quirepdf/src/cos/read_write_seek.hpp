#pragma once
// The file that a document owns, and the holder from which one operation at a time takes it.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

class ReadWriteSeek {
 public:
  enum class SeekFrom { Start, End, Current };

  virtual ~ReadWriteSeek() = default;
  virtual std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) = 0;
  virtual std::expected<std::size_t, platform::IoError> write(std::string_view bytes) = 0;
  // For SeekFrom::Start the offset is taken as unsigned.
  virtual std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from,
                                                               std::int64_t offset) = 0;
  virtual std::expected<void, platform::IoError> flush() = 0;
  // Cuts or extends the file to `length` bytes.
  virtual std::expected<void, platform::IoError> set_len(std::uint64_t length) = 0;
  // Forces the written bytes to the disk.
  virtual std::expected<void, platform::IoError> sync() = 0;
  // Whether reads should go through a buffer (a file: yes).
  virtual bool wants_buffer() const = 0;
  // The file on disk behind this one, if there is one.
  virtual const platform::File* disk_file() const { return nullptr; }

  std::expected<std::uint64_t, platform::IoError> seek_to(std::uint64_t offset);
};

// A document file on disk.
class FileReadWriteSeek final : public ReadWriteSeek {
 public:
  explicit FileReadWriteSeek(platform::File file) : file_(std::move(file)) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    return file_.read(buffer);
  }
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override {
    return file_.write(bytes);
  }
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from, std::int64_t offset) override;
  std::expected<void, platform::IoError> flush() override { return {}; }
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override {
    return file_.set_len(length);
  }
  std::expected<void, platform::IoError> sync() override { return file_.sync(); }
  bool wants_buffer() const override { return true; }
  const platform::File* disk_file() const override { return &file_; }
  platform::File& file() { return file_; }

 private:
  platform::File file_;
};

// Bytes in memory behaving as a file (tests, and documents built in memory).
class MemoryReadWriteSeek final : public ReadWriteSeek {
 public:
  explicit MemoryReadWriteSeek(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override;
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from, std::int64_t offset) override;
  std::expected<void, platform::IoError> flush() override { return {}; }
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override {
    bytes_.resize(length, '\0');
    return {};
  }
  std::expected<void, platform::IoError> sync() override { return {}; }
  bool wants_buffer() const override { return false; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::uint64_t position_ = 0;
};

// Holds the document's file between operations. Each operation takes it under a label and
// gives it back before it returns; misuse is a programming error and stops the process.
class ReadWriteSeekBox {
 public:
  ReadWriteSeekBox() = default;
  explicit ReadWriteSeekBox(std::unique_ptr<ReadWriteSeek> file) : file_(std::move(file)) {
    state_ = State::Full;
  }

  std::unique_ptr<ReadWriteSeek> take(std::string label);
  void refill(std::unique_ptr<ReadWriteSeek> file);
  bool is_full() const { return state_ == State::Full; }
  bool is_empty() const { return state_ == State::Empty; }
  // The take that holds the file now, or held it last: unique among all takes of all boxes of
  // the process, so no other box and no later take shares it.
  std::uint64_t take_ticket() const { return take_ticket_; }
  // Whether the take that holds the file now came right after `ticket` on this box, so that
  // nobody else had the file between the two (0 never does).
  bool takes_after(std::uint64_t ticket) const { return ticket != 0 && previous_ticket_ == ticket; }
  // Closes the file it holds; the box becomes empty.
  void clear() {
    file_.reset();
    state_ = State::Empty;
  }

 private:
  enum class State { Empty, Full, Taken };
  State state_ = State::Empty;
  std::unique_ptr<ReadWriteSeek> file_;
  std::string taken_by_;
  std::uint64_t take_ticket_ = 0;
  std::uint64_t previous_ticket_ = 0;
};

// The file taken out of a box for one operation; it goes back when this ends, on failure too.
class TakenFile {
 public:
  TakenFile(ReadWriteSeekBox& box, std::string label)
      : box_(box), file_(box.take(std::move(label))) {}
  ~TakenFile() { box_.refill(std::move(file_)); }
  TakenFile(const TakenFile&) = delete;
  TakenFile& operator=(const TakenFile&) = delete;

  ReadWriteSeek& operator*() const { return *file_; }
  ReadWriteSeek* operator->() const { return file_.get(); }

 private:
  ReadWriteSeekBox& box_;
  std::unique_ptr<ReadWriteSeek> file_;
};

}  // namespace quirepdf::cos
