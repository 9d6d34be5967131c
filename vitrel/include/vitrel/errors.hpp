#pragma once
// The library's exceptions for every failure that is not a programming error. All derive
// from std::exception, so a loop that catches those shows the texts.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "vitrel/refcptr.hpp"

namespace Cos {

class Obj;

// An error about one object: the message is the class's text, a line feed and the object's
// debug text. Every copy holds a count of the object, so it outlives the exception.
class Error : public std::exception {
 public:
  Error(const Error& other);
  Error& operator=(const Error& other);
  ~Error() override;

  const char* what() const noexcept override { return m_message.c_str(); }
  const RefCPtr<Obj>& Culprit() const { return m_culprit; }

 protected:
  Error(RefCPtr<Obj> culprit, std::string_view text);

 private:
  std::string m_message;
  RefCPtr<Obj> m_culprit;
};

class TypeError : public Error {
 protected:
  using Error::Error;
};

#define VITREL_OBJECT_ERROR(Name, Base)  \
  class Name : public Base {             \
   public:                               \
    explicit Name(RefCPtr<Obj> culprit); \
                                         \
   protected:                            \
    using Base::Base;                    \
  }

VITREL_OBJECT_ERROR(NoOffsetError, TypeError);
VITREL_OBJECT_ERROR(NoDictError, TypeError);
VITREL_OBJECT_ERROR(BadStreamDictError, TypeError);
VITREL_OBJECT_ERROR(NotBoolError, TypeError);
VITREL_OBJECT_ERROR(NotIntegerError, TypeError);
VITREL_OBJECT_ERROR(NotDoubleError, TypeError);
VITREL_OBJECT_ERROR(NotStringError, TypeError);
VITREL_OBJECT_ERROR(NotNameError, TypeError);
VITREL_OBJECT_ERROR(NotContainerError, TypeError);
VITREL_OBJECT_ERROR(NotArrayError, NotContainerError);
VITREL_OBJECT_ERROR(NotDictError, NotContainerError);
VITREL_OBJECT_ERROR(NotStreamError, NotContainerError);
VITREL_OBJECT_ERROR(ContainSelfError, Error);
VITREL_OBJECT_ERROR(AlreadyContainedError, Error);
VITREL_OBJECT_ERROR(IndirectError, Error);
VITREL_OBJECT_ERROR(DocMismatchError, Error);
// GetInherited on a page whose Parent links go round.
VITREL_OBJECT_ERROR(ParentLoopError, Error);

#undef VITREL_OBJECT_ERROR

// "Index out of range: N", a line feed and the array's debug text.
class IndexError : public Error {
 public:
  IndexError(RefCPtr<Obj> culprit, std::uint64_t index);
};

// A failure described by a text alone.
class MessageError : public std::exception {
 public:
  const char* what() const noexcept override { return m_message.c_str(); }

 protected:
  explicit MessageError(std::string message) : m_message(std::move(message)) {}

 private:
  std::string m_message;
};

// "The function NAME() has not yet been implemented."
class NotImplementedError : public MessageError {
 public:
  explicit NotImplementedError(std::string_view function_name);
};

// "The object ref N G R is not in the xref table."
class BadObjectRefError : public MessageError {
 public:
  BadObjectRefError(std::uint32_t number, std::uint32_t generation);
};

class XRefTableException : public MessageError {
 public:
  explicit XRefTableException(std::string message) : MessageError(std::move(message)) {}
};

class FileAlreadyExistsError : public MessageError {
 public:
  explicit FileAlreadyExistsError(std::string_view utf8_path);
};

class FileOpenFailedError : public MessageError {
 public:
  explicit FileOpenFailedError(std::string_view utf8_path);
};

// Carries the texts of the desktop's translation of engine errors.
class ParseError : public MessageError {
 public:
  explicit ParseError(std::string message) : MessageError(std::move(message)) {}
};

class CantAppendStreamError : public std::exception {
 public:
  const char* what() const noexcept override;
};

class WriterError : public std::exception {
 protected:
  WriterError() = default;
};

class BadStreamError : public WriterError {
 public:
  const char* what() const noexcept override;
};

class StreamWriteError : public WriterError {
 public:
  const char* what() const noexcept override;
};

// An object or cross-reference section would start beyond the ten digits of an offset.
class FileTooLargeError : public WriterError {
 public:
  const char* what() const noexcept override;
};

class ReaderError : public std::exception {
 protected:
  ReaderError() = default;
};

class StreamReaderError : public ReaderError {
 public:
  const char* what() const noexcept override;
};

// What the library throws where it would have to read an object back from a file, which it
// cannot do; its text is "Not implemented".
class NotImplemented : public std::exception {
 public:
  const char* what() const noexcept override;
};

}  // namespace Cos
