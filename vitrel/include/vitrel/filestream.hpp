#pragma once
// A standard byte stream for reading and writing over a C FILE that is already open; the
// stream closes the FILE when it goes.
#include <cstdio>
#include <iostream>
#include <streambuf>

namespace wkx {

class FILEstream : public std::iostream {
 public:
  // Takes `file` over.
  explicit FILEstream(std::FILE* file);
  ~FILEstream() override;
  FILEstream(const FILEstream&) = delete;
  FILEstream& operator=(const FILEstream&) = delete;

  // Whether the file was opened both for reading and for writing.
  bool CanReadAndWrite() const;

 private:
  // Hands every call to stdio, which does the buffering, so reads, writes and seeks share
  // the one file position.
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::FILE* file) : m_file(file) {}
    std::FILE* File() const { return m_file; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* data, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    int sync() override;

   private:
    std::FILE* m_file;
  };

  Buffer m_buffer;
};

}  // namespace wkx
