// Every root cause of a failure becomes one Error with its code and notes.
#include "server/error_translation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "cos/pdf_error.hpp"
#include "platform/log.hpp"

namespace numerlib::server {
namespace {

using platform::IoError;
using platform::IoErrorKind;
using platform::log::Level;
using quirepdf::cos::PdfError;
using quirepdf::cos::ZeroDeterminant;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// The log target the translation functions write under. The captures below filter their lines by
// it.
constexpr const char* kTarget = "numerlib::server::error";

// Copies the notes into a std::map so that they compare by content, whatever the iteration order
// of the proto map.
std::map<std::string, std::string> notes_of(const Error& error) {
  return {error.message().notes().begin(), error.message().notes().end()};
}

TEST(ErrorTranslation, IoErrorsByKindWithTheirTextAsMessage) {
  const struct {
    IoError error;
    numerel::ErrorCode code;
    const char* message;
  } cases[] = {
      {IoError::from_errno(ENOENT), numerel::NotFound, "No such file or directory (os error 2)"},
      {IoError::from_errno(ENOTDIR), numerel::NotFound, "Not a directory (os error 20)"},
      {IoError::from_errno(EACCES), numerel::Permission, "Permission denied (os error 13)"},
      {IoError::from_errno(EPERM), numerel::Permission, "Operation not permitted (os error 1)"},
      {IoError::from_errno(EROFS), numerel::Permission, "Read-only file system (os error 30)"},
      {IoError::from_errno(EBADF), numerel::Permission, "Bad file descriptor (os error 9)"},
      {IoError::from_errno(EINVAL), numerel::Corrupt, "Invalid argument (os error 22)"},
      {IoError::from_errno(EBUSY), numerel::OtherIoError, "Device or resource busy (os error 16)"},
      {IoError::from_errno(-3), numerel::OtherIoError, "Unknown error -3 (os error -3)"},
      {IoError(IoErrorKind::InvalidData, "bad xref entry"), numerel::Corrupt, "bad xref entry"},
      {IoError(IoErrorKind::InvalidInput), numerel::Corrupt, "invalid input parameter"},
      {IoError(IoErrorKind::UnexpectedEof), numerel::OtherIoError, "unexpected end of file"},
      {IoError(IoErrorKind::AlreadyExists, "target exists"), numerel::OtherIoError,
       "target exists"},
  };
  // The cases show how errors group into codes. ENOENT and ENOTDIR give NotFound. EACCES, EPERM,
  // EROFS and EBADF give Permission. EINVAL, InvalidData and InvalidInput give Corrupt. Everything
  // else gives OtherIoError.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // An errno error's text is the system's description followed by "(os error N)". An IoError
    // built from a kind keeps its own text, or takes a default text for its kind when it has none.
    const Error error = from_io_error(c.error);
    EXPECT_EQ(error.code(), c.code);
    // ElementsAre with a single Pair also checks that message is the only note.
    EXPECT_THAT(error.message().notes(), ElementsAre(Pair("message", c.message)));
  }
}

TEST(ErrorTranslation, AnIoErrorIsLoggedAtDebugLevelOnly) {
  {
    // A capture at Debug level records the translation line, which shows both the IoError and the
    // resulting Error in debug form.
    platform::log::Capture log(Level::Debug);
    from_io_error(IoError::from_errno(ENOENT));
    EXPECT_THAT(
        log.messages(Level::Debug, kTarget),
        ElementsAre("Translated io::Error Os { code: 2, kind: NotFound, message: \"No such file or "
                    "directory\" } to Error Error { error_code: NotFound, notes: {\"message\": "
                    "\"No such file or directory (os error 2)\"}, special_fields: SpecialFields { "
                    "unknown_fields: {}, cached_size: 0 } }."));
  }
  // At Info level the same call leaves no line, so the translation is logged at Debug only.
  platform::log::Capture quieter(Level::Info);
  from_io_error(IoError::from_errno(ENOENT));
  EXPECT_TRUE(quieter.lines().empty());
}

TEST(ErrorTranslation, PdfErrorsByVariant) {
  const struct {
    PdfError error;
    numerel::ErrorCode code;
    std::map<std::string, std::string> notes;
  } cases[] = {
      {PdfError::encrypted(), numerel::Encrypted, {}},
      {PdfError::unimplemented("JBIG2Decode"),
       numerel::Unimplemented,
       {{"feature", "JBIG2Decode"}}},
      {PdfError::type_mismatch("Dictionary", "Array"), numerel::Corrupt, {}},
      {PdfError::bad_name_tree(), numerel::Corrupt, {}},
  };
  platform::log::Capture log;
  // Only the unimplemented variant carries a note, its feature name; type mismatches become
  // Corrupt with no notes. Unlike from_io_error, from_pdf_error is expected to log nothing at all.
  for (const auto& c : cases) {
    const Error error = from_pdf_error(c.error);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(notes_of(error), c.notes);
  }
  EXPECT_TRUE(log.lines().empty());
}

// A chain with the root cause wrapped in the given context texts, innermost first.
template <class E>
platform::ErrorChain chain(E root, std::initializer_list<const char*> contexts) {
  platform::ErrorChain result(std::move(root));
  // The first text wraps the root directly, so contexts are listed innermost first and the last
  // one becomes the outermost.
  for (const char* text : contexts) result.context(text);
  return result;
}

TEST(ErrorTranslation, AChainKeepsItsRootsCodeAndCarriesEveryCauseAsMessage) {
  // name labels each case in the trace. The roots cover an Error, a bare message, IoErrors, a
  // ZeroDeterminant and PdfErrors, showing which code each kind of root yields.
  struct {
    const char* name;
    platform::ErrorChain chain;
    numerel::ErrorCode code;
    std::map<std::string, std::string> notes;
  } cases[] = {
      {"an Error root passes through",
       chain(Error::from_code(numerel::UnknownFileFormat), {"C"}),
       numerel::UnknownFileFormat,
       {{"message", "C\r\nerror_code: UnknownFileFormat\r\n"}}},
      {"one cause ends with one line end",
       platform::ErrorChain::message("broke"),
       numerel::Internal,
       {{"message", "broke\r\n"}}},
      {"a Corrupt root adds an empty line",
       chain(Error::from_code(numerel::Corrupt), {"C"}),
       numerel::Corrupt,
       {{"message", "C\r\n\r\n"}}},
      {"EINVAL is Corrupt",
       chain(IoError::from_errno(EINVAL), {"open(\"/a\")", "stamp"}),
       numerel::Corrupt,
       {{"message", "stamp\r\nopen(\"/a\")\r\nInvalid argument (os error 22)\r\n"}}},
      {"EBUSY is another I/O error",
       chain(IoError::from_errno(EBUSY), {}),
       numerel::OtherIoError,
       {{"message", "Device or resource busy (os error 16)\r\n"}}},
      {"a short read is another I/O error",
       chain(IoError(IoErrorKind::UnexpectedEof), {}),
       numerel::OtherIoError,
       {{"message", "unexpected end of file\r\n"}}},
      {"a zero determinant is Internal",
       chain(ZeroDeterminant{}, {"place_text_block"}),
       numerel::Internal,
       {{"message",
         "place_text_block\r\nTried to calculate the inverse of a matrix with a zero "
         "determinant.\r\n"}}},
      {"a PdfError is translated",
       chain(PdfError::unimplemented("LZW early change 2"), {"read"}),
       numerel::Unimplemented,
       {{"feature", "LZW early change 2"},
        {"message",
         "read\r\nLZW early change 2 is not implemented.  Please contact support.\r\n"}}},
      // The library's type names (u64, f64, Matrix ...) are no words for a user.
      {"a type mismatch in plain words",
       chain(PdfError::type_mismatch("u64", "null"), {"count"}),
       numerel::Corrupt,
       {{"message",
         "count\r\nThe file is damaged: where it should hold a whole number, it holds "
         "nothing.\r\n"}}},
      {"a type mismatch of a matrix",
       chain(PdfError::type_mismatch("Matrix", "/name"), {}),
       numerel::Corrupt,
       {{"message",
         "The file is damaged: where it should hold a matrix of six numbers, it holds a "
         "name.\r\n"}}},
      {"an encrypted PDF",
       chain(PdfError::encrypted(), {}),
       numerel::Encrypted,
       {{"message", "The file is encrypted.\r\n"}}},
  };
  // The message note lists the causes outermost first, each ending in CR LF. For example, contexts
  // {open("/a"), stamp} over EINVAL give stamp, then open("/a"), then the errno text. A Corrupt
  // root, whose text is empty, still adds its own empty line.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected message must also be the exact text of the single Error-level log line.
    const std::string text = c.notes.at("message");
    // A fresh capture for each case, so each case's log line is checked on its own.
    platform::log::Capture log(Level::Error);
    // The chain is moved into the translation, which is why the loop takes the cases by non-const
    // reference.
    const Error error = from_error_chain(std::move(c.chain));
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(notes_of(error), c.notes);
    EXPECT_THAT(log.messages(Level::Error, kTarget), ElementsAre(text));
  }
}

TEST(ErrorTranslation, ARootsNotesStayAndOnlyItsMessageIsReplaced) {
  // The root starts with an explanation note, and a message note is written into it afterwards, so
  // the test can see which notes survive.
  Error root = Error::with_note(numerel::BadRequest, "explanation", "why");
  (*root.message().mutable_notes())["message"] = "replaced";
  const Error error = from_error_chain(chain(std::move(root), {"C"}));
  EXPECT_EQ(error.code(), numerel::BadRequest);
  const auto notes = notes_of(error);
  // There are two notes: explanation, untouched from the root, and message, overwritten by the
  // chain text, which itself quotes the root's old message note.
  ASSERT_EQ(notes.size(), 2U);
  EXPECT_EQ(notes.at("explanation"), "why");
  // The root's text shows its notes in its map's order, which is not defined.
  const std::string explanation = R"(notes {key: "explanation" value: "why"})";
  const std::string message = R"(notes {key: "message" value: "replaced"})";
  // The chain text puts the root's whole text form, notes included, on one line between the
  // context line and the final CR LF.
  EXPECT_THAT(
      notes.at("message"),
      ::testing::AnyOf("C\r\nerror_code: BadRequest " + explanation + " " + message + "\r\n",
                       "C\r\nerror_code: BadRequest " + message + " " + explanation + "\r\n"));
}

TEST(ErrorTranslation, AnIoRootLogsTheChainBeforeItsTranslation) {
  // Trace level captures every line, so both appear: the chain at Error level first, then the
  // IoError translation at Debug. The ASSERT guards the indexing below.
  platform::log::Capture log(Level::Trace);
  from_error_chain(chain(IoError::from_errno(ENOENT), {"open"}));
  ASSERT_EQ(log.lines().size(), 2U);
  EXPECT_EQ(log.lines()[0].level, Level::Error);
  EXPECT_EQ(log.lines()[0].message, "open\r\nNo such file or directory (os error 2)\r\n");
  EXPECT_EQ(log.lines()[1].level, Level::Debug);
  EXPECT_THAT(log.lines()[1].message, ::testing::StartsWith("Translated io::Error Os { code: 2"));
}

TEST(ErrorTranslation, NothingIsLoggedWhenTheLogIsOffButTheMessageIsSet) {
  // With logging off no line is written, yet the message note is still built from the chain, so
  // the log level never changes the Error.
  platform::log::Capture log(Level::Off);
  const Error error = from_error_chain(chain(IoError::from_errno(ENOENT), {"open"}));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_THAT(
      error.message().notes(),
      UnorderedElementsAre(Pair("message", "open\r\nNo such file or directory (os error 2)\r\n")));
}

}  // namespace
}  // namespace numerlib::server
