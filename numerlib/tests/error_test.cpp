// Errors made from a code, with one note, and the Error as an error value of the engine.
#include "server/error.hpp"

#include <gtest/gtest.h>

#include "platform/error_chain.hpp"
#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

// Checked at compile time so that the chain test below can hold an Error as its root.
static_assert(platform::ErrorValue<Error>, "an Error can be the root cause of an ErrorChain");

TEST(Error, MadeFromACodeHasNoNotesAndACorruptOneEncodesToNothing) {
  const Error error = Error::from_code(numerel::Corrupt);
  EXPECT_EQ(error.code(), numerel::Corrupt);
  EXPECT_TRUE(error.message().notes().empty());
  // Both the encoding and the text are empty because the code is at the field's default and there
  // are no notes. NoPendingSave below is not the default, so it does show.
  EXPECT_EQ(testing::encode(error.message()), "");
  EXPECT_EQ(error.text(), "");
  EXPECT_EQ(Error::from_code(numerel::NoPendingSave).text(), "error_code: NoPendingSave");
}

TEST(Error, NamedConstructorsSetTheirCodeAndExactlyOneNote) {
  const struct {
    Error error;
    numerel::ErrorCode code;
    const char* key;
    const char* value;
  } cases[] = {
      {Error::with_note(numerel::BadRequest, "explanation", "no pages"), numerel::BadRequest,
       "explanation", "no pages"},
      {Error::no_such_uri("/nmv/frobnicate"), numerel::NoSuchUri, "uri", "/nmv/frobnicate"},
      {Error::bad_request("font unknown"), numerel::BadRequest, "explanation", "font unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    // The ASSERT ends the test on a wrong count, before at() could throw for a missing key.
    ASSERT_EQ(c.error.message().notes().size(), 1U);
    EXPECT_EQ(c.error.message().notes().at(c.key), c.value);
  }
}

TEST(Error, CanBeTakenBackOutOfAnErrorChain) {
  platform::ErrorChain chain(Error::no_such_uri("/x"));
  chain.context("serving");
  // causes lists the context first, then the root's text form.
  EXPECT_EQ(chain.causes(),
            (std::vector<std::string>{"serving",
                                      R"(error_code: NoSuchUri notes {key: "uri" value: "/x"})"}));
  // Moving the chain into take<Error> gives the root back with its notes intact.
  const auto taken = std::move(chain).take<Error>();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->message().notes().at("uri"), "/x");
}

}  // namespace
}  // namespace numerlib::server
