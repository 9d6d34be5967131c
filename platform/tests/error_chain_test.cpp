/*
 * Tests ErrorChain and IoError. ErrorChain wraps a root error of any type that has text and debug,
 * and piles context texts on top of it, outermost last. The tests check the order of causes,
 * finding or taking the root by its type, and building context only on failure. They also check
 * the kinds and texts IoError gets from errno values and from its factories.
 */
#include "platform/error_chain.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/io_error.hpp"

namespace platform {
namespace {

// A minimal root error type: having text and debug is enough for ErrorChain to hold it.
struct Custom {
  int code;
  std::string text() const { return "custom " + std::to_string(code); }
  std::string debug() const { return "Custom"; }
};

TEST(ErrorChain, CausesRunFromOutermostContextToRoot) {
  ErrorChain chain = ErrorChain(IoError(IoErrorKind::InvalidData, "bad xref"))
                         .context("load_xref")
                         .context("Document::open(a.pdf)");
  // causes lists the outermost context first and the root's own text last, while text gives only
  // the outermost entry.
  EXPECT_EQ(chain.causes(),
            (std::vector<std::string>{"Document::open(a.pdf)", "load_xref", "bad xref"}));
  EXPECT_EQ(chain.text(), "Document::open(a.pdf)");
}

TEST(ErrorChain, RootIsFoundAndTakenByTypeThroughAllContexts) {
  ErrorChain chain = ErrorChain(Custom{7}).context("outer");
  // find looks at the root's type through every context and gives nullptr when the type differs.
  EXPECT_EQ(chain.find<IoError>(), nullptr);
  ASSERT_NE(chain.find<Custom>(), nullptr);
  EXPECT_EQ(chain.find<Custom>()->code, 7);
  // take consumes the chain and moves the root out as the requested type.
  std::optional<Custom> taken = std::move(chain).take<Custom>();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->code, 7);

  // A chain made from a plain message has no typed root, so take of any type gives nullopt.
  EXPECT_FALSE(ErrorChain::message("text").context("c").take<Custom>().has_value());
}

TEST(ErrorChain, WithContextBuildsTextOnlyOnFailure) {
  int built = 0;
  auto make = [&] {
    ++built;
    return std::string("ctx");
  };
  // On success the context function is never called, so costly context text is built only when
  // there is an error.
  Result<int> ok = with_context(Result<int>(3), make);
  EXPECT_EQ(*ok, 3);
  EXPECT_EQ(built, 0);
  Result<int> bad = with_context(Result<int>(fail(Custom{1})), make);
  EXPECT_EQ(built, 1);
  // The built context becomes the outermost cause, above the root's "custom 1".
  EXPECT_EQ(bad.error().causes(), (std::vector<std::string>{"ctx", "custom 1"}));
}

TEST(IoError, TextsFollowTheirOrigin) {
  // An errno-based error adds the system message and the number in parentheses; errors made with
  // text or with only a kind use that text or the kind's default text.
  EXPECT_EQ(IoError::from_errno(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(IoError(IoErrorKind::InvalidData, "cannot render file streams").text(),
            "cannot render file streams");
  EXPECT_EQ(IoError(IoErrorKind::UnexpectedEof).text(), "unexpected end of file");
}

TEST(IoError, InvalidDataAndInvalidInputFactories) {
  struct Case {
    IoError error;
    IoErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {IoError::invalid_data("bad xref"), IoErrorKind::InvalidData, "bad xref"},
      {IoError::invalid_data(), IoErrorKind::InvalidData, "invalid data"},
      {IoError::invalid_input("too long"), IoErrorKind::InvalidInput, "too long"},
      {IoError::invalid_input(), IoErrorKind::InvalidInput, "invalid input parameter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.text(), c.text);
    // Errors made by the factories carry no OS error code, unlike errors made from errno.
    EXPECT_FALSE(c.error.os_code().has_value()) << c.text;
  }
}

TEST(IoError, ErrnoMapsToKind) {
  struct Case {
    int error_number;
    IoErrorKind kind;
  };
  // Several errno values can share a kind: ENOTDIR counts as NotFound, and EROFS and EBADF count
  // as PermissionDenied. An unmapped value such as EBUSY falls back to Other.
  for (const Case& c :
       {Case{ENOENT, IoErrorKind::NotFound}, Case{ENOTDIR, IoErrorKind::NotFound},
        Case{EACCES, IoErrorKind::PermissionDenied}, Case{EPERM, IoErrorKind::PermissionDenied},
        Case{EROFS, IoErrorKind::PermissionDenied}, Case{EBADF, IoErrorKind::PermissionDenied},
        Case{EINVAL, IoErrorKind::InvalidInput}, Case{EBUSY, IoErrorKind::Other}}) {
    EXPECT_EQ(IoError::from_errno(c.error_number).kind(), c.kind) << c.error_number;
  }
}

}  // namespace
}  // namespace platform
