/*
 * Reads a byte stream for the parser one peeked byte at a time, with an optional read-ahead
 * buffer. The constructor peeks the first byte. read_next replaces the peeked byte and take copies
 * bytes in bulk. advance_while and consume_buffered scan the buffer directly, and each keeps
 * position_, token_ (capped at kMaxTokenText) and the buffer's `at` index in step. An empty peeked
 * byte means either the end of the stream or a stored failure, and once failure_ is set nothing
 * more is read.
 */
#include "parse_state.hpp"

#include <algorithm>
#include <cstring>

#include "cos/byte_text.hpp"
#include "platform/log.hpp"

namespace quirepdf {
namespace {

constexpr const char* kTarget = "quirepdf::parsestate";

}  // namespace

ParseState::ParseState(cos::ByteReader& reader, std::string label, std::uint64_t start)
    : ParseState(reader, std::move(label), start, false) {}

ParseState::ParseState(cos::ByteReader& reader, std::string label, std::uint64_t start,
                       bool read_ahead)
    : reader_(reader),
      label_(std::move(label)),
      position_(start),
      ahead_(read_ahead ? std::make_unique<Ahead>() : nullptr) {
  // Peeks the first byte without putting it in the token text.
  read_next(false);
}

std::expected<std::size_t, platform::IoError> ParseState::read_byte(char& byte) {
  if (!ahead_) return reader_.read(std::span<char>(&byte, 1));
  // The buffer refills only when it is empty. An error or a zero count is passed on with the
  // buffer still empty, so the next call tries the reader again.
  if (ahead_->at == ahead_->end) {
    auto count = reader_.read(std::span<char>(ahead_->bytes));
    if (!count || *count == 0) return count;
    ahead_->at = 0;
    ahead_->end = *count;
  }
  byte = ahead_->bytes[ahead_->at++];
  return 1;
}

void ParseState::read_next(bool keep_in_token) {
  peeked_.reset();
  // After a failure the peeked byte stays empty, so the stream reads as ended.
  if (failure_) return;
  char byte = 0;
  auto count = read_byte(byte);
  if (!count) {
    LOG_ERROR(kTarget, "{}: Read failed. {}", position_text(), count.error().text());
    failure_ = std::move(count.error());
    return;
  }
  if (*count == 0) {
    LOG_TRACE(kTarget, "{}: end of stream", position_text());
    return;
  }
  peeked_ = static_cast<unsigned char>(byte);
  if (keep_in_token && token_.size() < kMaxTokenText) token_.push_back(byte);
}

std::size_t ParseState::take(std::span<char> out) {
  std::size_t taken = 0;
  if (out.empty() || !peeked_) return taken;
  // The peeked byte comes first, then what is left in the read-ahead, then direct reads from the
  // reader, which keeps the byte order. For example, 10 bytes wanted with 3 buffered gives 1 + 3,
  // then 6 from the reader.
  out[taken++] = static_cast<char>(*peeked_);
  if (ahead_) {
    const std::size_t count = std::min(out.size() - taken, ahead_->end - ahead_->at);
    std::memcpy(out.data() + taken, ahead_->bytes.data() + ahead_->at, count);
    ahead_->at += count;
    taken += count;
  }
  while (taken < out.size()) {
    auto count = reader_.read(out.subspan(taken));
    if (!count) {
      position_ += taken;
      LOG_ERROR(kTarget, "{}: Read failed. {}", position_text(), count.error().text());
      failure_ = std::move(count.error());
      peeked_.reset();
      return taken;
    }
    if (*count == 0) break;
    taken += *count;
  }
  position_ += taken;
  // A short take means the stream ended, so nothing is peeked. A full take peeks the next byte
  // without adding it to the token.
  if (taken < out.size()) {
    peeked_.reset();
    LOG_TRACE(kTarget, "{}: end of stream", position_text());
    return taken;
  }
  read_next(false);
  return taken;
}

void ParseState::advance_while(const ByteSet& run, std::string& out) {
  while (peeked_ && run[*peeked_]) {
    // The byte-at-a-time path serves streams without read-ahead, reads after a failure, and an
    // empty buffer.
    if (!ahead_ || failure_ || ahead_->at == ahead_->end) {
      out.push_back(static_cast<char>(*peeked_));
      advance();
      continue;
    }
    // The bytes after the peeked one up to the first outside the run; the read-ahead's last
    // byte stops the scan too, so that a byte to peek is always left.
    const char* const next = ahead_->bytes.data() + ahead_->at;
    const char* const last = ahead_->bytes.data() + ahead_->end - 1;
    const char* stop = next;
    while (stop != last && run[static_cast<unsigned char>(*stop)]) ++stop;
    out.push_back(static_cast<char>(*peeked_));
    out.append(next, stop);
    // Counts the peeked byte and the run bytes after it. For example, with 'a' peeked, 'bc1)'
    // buffered and a run of letters, out gains 'abc', position grows by 3, the token gains 'bc1',
    // and '1' is peeked.
    position_ += 1 + static_cast<std::uint64_t>(stop - next);
    // The token text takes each newly peeked byte, as `advance` does.
    const std::size_t room = kMaxTokenText - std::min(token_.size(), kMaxTokenText);
    token_.append(next, std::min<std::size_t>(room, static_cast<std::size_t>(stop - next) + 1));
    peeked_ = static_cast<unsigned char>(*stop);
    ahead_->at = static_cast<std::size_t>(stop - ahead_->bytes.data()) + 1;
  }
}

void ParseState::skip_whitespace() {
  while (peeked_) {
    if (is_whitespace(*peeked_)) {
      skip_byte();
    } else if (*peeked_ == '%') {
      while (peeked_ && *peeked_ != '\r' && *peeked_ != '\n') skip_byte();
    } else {
      return;
    }
  }
}

void ParseState::begin_token() {
  token_.clear();
  if (peeked_) token_.push_back(static_cast<char>(*peeked_));
}

void ParseState::consume_buffered(std::size_t count, std::size_t token_start) {
  // `at - 1` is the peeked byte, which assumes it came from the buffer; the caller must have at
  // least `count` more bytes buffered after it.
  const char* const first = ahead_->bytes.data() + ahead_->at - 1;
  // The token runs from `token_start` through the new peeked byte at `first[count]`, so a count of
  // 3 with token_start 0 keeps 4 bytes.
  token_.assign(first + token_start, std::min(count - token_start + 1, kMaxTokenText));
  position_ += count;
  ahead_->at += count;
  peeked_ = static_cast<unsigned char>(first[count]);
}

std::string ParseState::position_text() const {
  std::string shown;
  for (char c : token_) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\r')
      shown += "\\r";
    else if (c == '\\')
      shown += "\\\\";
    else
      shown.push_back(c);
  }
  // Newlines, carriage returns and backslashes are escaped before cos::byte_text sees the token.
  return label_ + ":" + std::to_string(position_) + " " + cos::byte_text(shown);
}

void ParseState::stop(platform::IoError error) {
  // Only the first failure is kept; the peeked byte is cleared either way.
  if (!failure_) failure_ = std::move(error);
  peeked_.reset();
}

bool ParseState::enter_nesting() {
  // nesting_ is only raised here; past the limit the state stops with InvalidData.
  if (nesting_ >= kMaxNesting) {
    stop(platform::IoError(platform::IoErrorKind::InvalidData,
                           "arrays and dictionaries nested more than 256 levels deep"));
    return false;
  }
  ++nesting_;
  return true;
}

}  // namespace quirepdf
