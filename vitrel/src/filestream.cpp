/*
 * Wraps a C FILE* in a std::iostream whose stream buffer has no buffer of its own and hands every
 * put, get and seek straight to stdio. Reads and writes share the file's single position. The
 * stream owns the FILE and closes it when destroyed.
 */
#include "vitrel/filestream.hpp"

#include <fcntl.h>
#include <sys/types.h>

namespace wkx {

// The base is built with no buffer because m_buffer is not constructed yet at that point. rdbuf
// attaches it once it exists.
FILEstream::FILEstream(std::FILE* file) : std::iostream(nullptr), m_buffer(file) {
  rdbuf(&m_buffer);
}

FILEstream::~FILEstream() { std::fclose(m_buffer.File()); }

// True only for a read-write descriptor. Read-only, write-only, or a failing fcntl all give false.
bool FILEstream::CanReadAndWrite() const {
  const int flags = ::fcntl(::fileno(m_buffer.File()), F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) == O_RDWR;
}

// An eof argument only asks for a flush, which needs nothing here, so it reports success. A failed
// fputc returns eof, and the stream then sets badbit.
FILEstream::Buffer::int_type FILEstream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::fputc(c, m_file) == EOF ? traits_type::eof() : c;
}

// Returns the count fwrite managed to write. A short count tells the stream the write failed.
std::streamsize FILEstream::Buffer::xsputn(const char* data, std::streamsize count) {
  return static_cast<std::streamsize>(
      std::fwrite(data, 1, static_cast<std::size_t>(count), m_file));
}

// Peeks: the byte is pushed back with ungetc so the next uflow or read gets it again.
FILEstream::Buffer::int_type FILEstream::Buffer::underflow() {
  const int c = std::getc(m_file);
  if (c == EOF) return traits_type::eof();
  std::ungetc(c, m_file);
  return c;
}

FILEstream::Buffer::int_type FILEstream::Buffer::uflow() {
  const int c = std::getc(m_file);
  return c == EOF ? traits_type::eof() : c;
}

std::streamsize FILEstream::Buffer::xsgetn(char* data, std::streamsize count) {
  return static_cast<std::streamsize>(std::fread(data, 1, static_cast<std::size_t>(count), m_file));
}

// The openmode is ignored because there is only one file position. Returns the new absolute
// offset, or -1 if fseeko fails.
FILEstream::Buffer::pos_type FILEstream::Buffer::seekoff(off_type offset,
                                                         std::ios_base::seekdir direction,
                                                         std::ios_base::openmode) {
  const int whence = direction == std::ios_base::beg   ? SEEK_SET
                     : direction == std::ios_base::cur ? SEEK_CUR
                                                       : SEEK_END;
  if (::fseeko(m_file, static_cast<off_t>(offset), whence) != 0) return off_type(-1);
  return static_cast<off_type>(::ftello(m_file));
}

FILEstream::Buffer::pos_type FILEstream::Buffer::seekpos(pos_type position,
                                                         std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

// A failing fflush returns -1, which makes flush() set badbit.
int FILEstream::Buffer::sync() { return std::fflush(m_file) == 0 ? 0 : -1; }

}  // namespace wkx
