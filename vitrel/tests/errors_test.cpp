/*
 * Checks the message text and class family of each Cos exception. Object errors carry a culprit
 * object, and its debug text is appended to the message after a newline. WatchedNull shows that
 * the culprit lives as long as the thrown exception or any copy, and no longer. Message errors
 * carry only text, and each is sorted into WriterError, ReaderError or plain std::exception by the
 * first catch clause that takes it.
 */
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "vitrel/doc.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/obj_ref.hpp"

namespace Cos {
namespace {

// A null that reports when it is freed.
class WatchedNull : public Null {
 public:
  // The flag must outlive the object, since the destructor writes through the pointer.
  WatchedNull(RefCPtr<Doc> doc, bool* freed) : Null(std::move(doc)), m_freed(freed) {}
  ~WatchedNull() override { *m_freed = true; }

 private:
  bool* m_freed;
};

// Each test gets a fresh document, closed in TearDown so the objects built from it are released.
class CosErrors : public testing::Test {
 protected:
  void TearDown() override { doc->Close(); }

  // <</Type /Page /Parent 2 0 R>>
  RefCPtr<Obj> page() {
    RefCPtr<Obj> dict = NewDict(doc);
    dict->Set("Type", NewName(doc, "Page"));
    // The reference to 2 0 need not resolve; only its debug text "2 0 R" is used.
    dict->Set("Parent", RefCPtr<Obj>(new ObjRef(doc, {2, 0})));
    return dict;
  }
  // Builds an array whose debug text is "[1 2]".
  RefCPtr<Obj> array_1_2() {
    RefCPtr<Obj> array = NewArray(doc);
    array->PushBack(NewNumber(doc, 1));
    array->PushBack(NewNumber(doc, 2));
    return array;
  }

  RefCPtr<Doc> doc = Doc::New();
};

// One row: the class name for the trace, a thrower, the message before the culprit text, and the
// expected type families.
struct ObjectErrorCase {
  const char* name;
  std::function<void(RefCPtr<Obj>)> thrower;
  std::string text;
  bool is_type_error;
  bool is_container_error;
};

// Builds a thrower for class E from the culprit, so each row needs no lambda of its own.
template <class E>
std::function<void(RefCPtr<Obj>)> throws() {
  return [](RefCPtr<Obj> culprit) { throw E(std::move(culprit)); };
}

TEST_F(CosErrors, ObjectErrorsEndWithTheCulpritsDebugText) {
  const ObjectErrorCase cases[] = {
      {"NoOffsetError", throws<NoOffsetError>(), "The offset of this object is not tracked.", true,
       false},
      {"NoDictError", throws<NoDictError>(), "This object does not have a dictionary.", true,
       false},
      {"BadStreamDictError", throws<BadStreamDictError>(),
       "A stream's dictionary must be a direct dictionary in the same document.", true, false},
      {"NotBoolError", throws<NotBoolError>(), "Expecting bool.", true, false},
      {"NotIntegerError", throws<NotIntegerError>(), "Expecting integer.", true, false},
      {"NotDoubleError", throws<NotDoubleError>(), "Expecting double.", true, false},
      {"NotStringError", throws<NotStringError>(), "Expecting string.", true, false},
      {"NotNameError", throws<NotNameError>(), "Expecting name.", true, false},
      {"NotContainerError", throws<NotContainerError>(),
       "Expecting a container (array, dict, or stream).", true, true},
      {"NotArrayError", throws<NotArrayError>(), "Expecting an array.", true, true},
      {"NotDictError", throws<NotDictError>(), "Expecting a dictionary.", true, true},
      {"NotStreamError", throws<NotStreamError>(), "Expecting a stream.", true, true},
      {"ContainSelfError", throws<ContainSelfError>(), "This object cannot contain itself.", false,
       false},
      {"AlreadyContainedError", throws<AlreadyContainedError>(),
       "This direct object already has a container.", false, false},
      {"IndirectError", throws<IndirectError>(), "Cannot get the ObjKey of a direct object.", false,
       false},
      {"DocMismatchError", throws<DocMismatchError>(),
       "The container and the object to insert belong to different documents.", false, false},
  };
  for (const ObjectErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RefCPtr<Obj> culprit = page();
    try {
      c.thrower(culprit);
      ADD_FAILURE() << "nothing thrown";
    } catch (const Error& error) {
      // The message is the class's fixed text, a newline, then the culprit's debug text.
      EXPECT_EQ(std::string(error.what()), c.text + "\n<</Type /Page /Parent 2 0 R>>");
      EXPECT_EQ(error.Culprit(), culprit);
      // Wrong-kind errors derive from TypeError, and the four container kinds derive further from
      // NotContainerError.
      EXPECT_EQ(dynamic_cast<const TypeError*>(&error) != nullptr, c.is_type_error);
      EXPECT_EQ(dynamic_cast<const NotContainerError*>(&error) != nullptr, c.is_container_error);
    }
  }
}

// The index comes first in the message, and the array's debug text follows the newline.
TEST_F(CosErrors, IndexErrorNamesTheIndexBeforeTheArray) {
  try {
    throw IndexError(array_1_2(), 3);
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Index out of range: 3\n[1 2]");
  }
}

TEST_F(CosErrors, EveryCopyKeepsTheCulpritAlive) {
  bool freed = false;
  auto* object = new WatchedNull(doc, &freed);
  {
    std::exception_ptr pending;
    {
      // The handle is the only holder besides the exception, so leaving this scope tests whether
      // the exception keeps the object.
      RefCPtr<Obj> handle(object);
      try {
        throw NotNameError(handle);
      } catch (...) {
        pending = std::current_exception();
      }
    }
    EXPECT_FALSE(freed);  // only the exception holds the object now
    try {
      std::rethrow_exception(pending);
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), "Expecting name.\nnull");
      const auto& cos_error = dynamic_cast<const Error&>(error);
      // Copy-initializing an Error slices off NotNameError, but the copy still holds the culprit
      // and raises its count.
      Error copy = dynamic_cast<const NotNameError&>(cos_error);
      EXPECT_EQ(object->RefCount(), 2);  // the thrown object and the copy
      EXPECT_EQ(copy.Culprit().Get(), object);
    }
    // The copy is gone here, but pending still holds the thrown exception and so the object.
    EXPECT_FALSE(freed);
  }
  // Destroying pending drops the last holder, and the destructor sets the flag.
  EXPECT_TRUE(freed);
}

struct MessageCase {
  std::function<void()> thrower;
  std::string text;
  const std::type_info* base;  // the family the class belongs to, besides std::exception
};

TEST(CosMessageErrors, MessageAndFixedTextErrors) {
  // Covers the largest number and generation for BadObjectRefError, and the "()" that
  // NotImplementedError appends to the function name.
  const MessageCase cases[] = {
      {[] { throw NotImplementedError("(Non-file streams) Stream::Clone"); },
       "The function (Non-file streams) Stream::Clone() has not yet been implemented.", nullptr},
      {[] { throw BadObjectRefError(7, 0); }, "The object ref 7 0 R is not in the xref table.",
       nullptr},
      {[] { throw BadObjectRefError(4294967295u, 65535); },
       "The object ref 4294967295 65535 R is not in the xref table.", nullptr},
      {[] { throw XRefTableException("Object number 9 out of range 4"); },
       "Object number 9 out of range 4", nullptr},
      {[] { throw FileAlreadyExistsError("/tmp/Labels \xC3\xA9.pdf"); },
       "Cannot create file because it already exists: /tmp/Labels \xC3\xA9.pdf", nullptr},
      {[] { throw FileOpenFailedError("/no/such/dir/a.pdf"); },
       "Error while attempting to open file /no/such/dir/a.pdf", nullptr},
      {[] { throw ParseError("The file is corrupt."); }, "The file is corrupt.", nullptr},
      {[] { throw CantAppendStreamError(); },
       "The file was opened in read only mode.  It can't be appended.", nullptr},
      {[] { throw BadStreamError(); },
       "The std::ostream passed to the Writer was bad() or failed().", &typeid(WriterError)},
      {[] { throw StreamWriteError(); }, "There was an error while writing to the stream.",
       &typeid(WriterError)},
      {[] { throw StreamReaderError(); }, "There was an error while reading the stream.",
       &typeid(ReaderError)},
      {[] { throw NotImplemented(); }, "Not implemented", nullptr},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      c.thrower();
      ADD_FAILURE() << "nothing thrown";
    } catch (const WriterError& error) {
      EXPECT_EQ(c.base, &typeid(WriterError));
      EXPECT_EQ(std::string(error.what()), c.text);
    } catch (const ReaderError& error) {
      EXPECT_EQ(c.base, &typeid(ReaderError));
      EXPECT_EQ(std::string(error.what()), c.text);
    } catch (const Error&) {
      ADD_FAILURE() << "a message error must not carry an object";
    } catch (const std::exception& error) {
      EXPECT_EQ(c.base, nullptr);
      EXPECT_EQ(std::string(error.what()), c.text);
    }
  }
}

}  // namespace
}  // namespace Cos
