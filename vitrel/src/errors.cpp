/*
 * Gives each library exception its message. Errors tied to an object keep that object and append
 * its debug form to a fixed sentence. Others build the message from a path, an object key or a
 * function name. The rest return fixed what() text.
 */
#include "vitrel/errors.hpp"

#include <sstream>

#include "vitrel/obj.hpp"

namespace Cos {
namespace {

// The text, a newline, then the culprit's WriteDebug form. Example: NotArrayError on a dictionary
// gives "Expecting an array." followed by "<</A 1>>" on the next line.
std::string message_about(std::string_view text, const RefCPtr<Obj>& culprit) {
  std::ostringstream message;
  message << text << '\n';
  culprit->WriteDebug(message);
  // Moving the rvalue stream hands over its buffer instead of copying it.
  return std::move(message).str();
}

}  // namespace

// The initializer of m_message reads culprit, which m_culprit moves from, so m_message must stay
// declared before m_culprit.
Error::Error(RefCPtr<Obj> culprit, std::string_view text)
    : m_message(message_about(text, culprit)), m_culprit(std::move(culprit)) {}
// Copies share the culprit handle and copy the message.
Error::Error(const Error& other) = default;
Error& Error::operator=(const Error& other) = default;
Error::~Error() = default;

// Each generated one-argument constructor delegates to the same class's (culprit, text)
// constructor with its fixed sentence.
#define VITREL_OBJECT_ERROR_TEXT(Name, text) \
  Name::Name(RefCPtr<Obj> culprit) : Name(std::move(culprit), text) {}

VITREL_OBJECT_ERROR_TEXT(NoOffsetError, "The offset of this object is not tracked.")
VITREL_OBJECT_ERROR_TEXT(NoDictError, "This object does not have a dictionary.")
VITREL_OBJECT_ERROR_TEXT(BadStreamDictError,
                         "A stream's dictionary must be a direct dictionary in the same "
                         "document.")
VITREL_OBJECT_ERROR_TEXT(NotBoolError, "Expecting bool.")
VITREL_OBJECT_ERROR_TEXT(NotIntegerError, "Expecting integer.")
VITREL_OBJECT_ERROR_TEXT(NotDoubleError, "Expecting double.")
VITREL_OBJECT_ERROR_TEXT(NotStringError, "Expecting string.")
VITREL_OBJECT_ERROR_TEXT(NotNameError, "Expecting name.")
VITREL_OBJECT_ERROR_TEXT(NotContainerError, "Expecting a container (array, dict, or stream).")
VITREL_OBJECT_ERROR_TEXT(NotArrayError, "Expecting an array.")
VITREL_OBJECT_ERROR_TEXT(NotDictError, "Expecting a dictionary.")
VITREL_OBJECT_ERROR_TEXT(NotStreamError, "Expecting a stream.")
VITREL_OBJECT_ERROR_TEXT(ContainSelfError, "This object cannot contain itself.")
VITREL_OBJECT_ERROR_TEXT(AlreadyContainedError, "This direct object already has a container.")
VITREL_OBJECT_ERROR_TEXT(IndirectError, "Cannot get the ObjKey of a direct object.")
VITREL_OBJECT_ERROR_TEXT(DocMismatchError,
                         "The container and the object to insert belong to different "
                         "documents.")

VITREL_OBJECT_ERROR_TEXT(ParentLoopError, "The Parent links of this page tree form a loop.")

#undef VITREL_OBJECT_ERROR_TEXT

IndexError::IndexError(RefCPtr<Obj> culprit, std::uint64_t index)
    : Error(std::move(culprit), "Index out of range: " + std::to_string(index)) {}

// Wraps the argument as a function name. ObjRef::Clone passes "(Across different docs)
// ObjRef::Clone", which gives "The function (Across different docs) ObjRef::Clone() has not yet
// been implemented."
NotImplementedError::NotImplementedError(std::string_view function_name)
    : MessageError("The function " + std::string(function_name) +
                   "() has not yet been implemented.") {}

// Example: 12 and 0 give "The object ref 12 0 R is not in the xref table."
BadObjectRefError::BadObjectRefError(std::uint32_t number, std::uint32_t generation)
    : MessageError("The object ref " + std::to_string(number) + " " + std::to_string(generation) +
                   " R is not in the xref table.") {}

// The path is inserted exactly as the bytes it is given.
FileAlreadyExistsError::FileAlreadyExistsError(std::string_view utf8_path)
    : MessageError("Cannot create file because it already exists: " + std::string(utf8_path)) {}

FileOpenFailedError::FileOpenFailedError(std::string_view utf8_path)
    : MessageError("Error while attempting to open file " + std::string(utf8_path)) {}

// These what() overrides return string literals, so the pointer stays valid after the exception is
// gone.
const char* CantAppendStreamError::what() const noexcept {
  return "The file was opened in read only mode.  It can't be appended.";
}

const char* BadStreamError::what() const noexcept {
  return "The std::ostream passed to the Writer was bad() or failed().";
}

const char* StreamWriteError::what() const noexcept {
  return "There was an error while writing to the stream.";
}

const char* FileTooLargeError::what() const noexcept {
  return "The file is larger than a PDF file can be: its offsets have ten digits.";
}

const char* StreamReaderError::what() const noexcept {
  return "There was an error while reading the stream.";
}

const char* NotImplemented::what() const noexcept { return "Not implemented"; }

}  // namespace Cos
