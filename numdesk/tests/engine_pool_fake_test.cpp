// The pool with a scripted engine: every error code through a real pipe, replies that are
// empty, too long or not a message, engines that end mid-request, never connect or refuse
// their font request, and the font request itself as protoc reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

#include "errors/engine_exceptions.hpp"
#include "pool_fixture.hpp"
#include "protoc_runner.hpp"
#include "vitrel/errors.hpp"

namespace numdesk::testing {
namespace {

// Is<T> holds when the error's dynamic type is T or derives from T, so a table row can name the
// exception class it expects as a plain predicate.
template <typename T>
bool Is(const std::exception& error) {
  return dynamic_cast<const T*>(&error) != nullptr;
}

using Notes = std::map<std::string, std::string>;

class FakeEnginePool : public PoolTest {
 protected:
  // Every engine the pool starts is the scripted FAKE_ENGINE; the connect deadline defaults to the
  // pool's own, and tests that expect a deadline message pass a short one.
  EnginePool& Start(int count, std::chrono::milliseconds deadline = EnginePool::kConnectDeadline) {
    return StartPool(FAKE_ENGINE, count, deadline);
  }

  // A request whose id tells the fake engine how to answer.
  static numerel::RequestWrapper Scripted(const std::string& directive) {
    numerel::RequestWrapper request;
    // The directive rides in the id field, and the uri stays the same, so scripted requests differ
    // only in how the fake engine is told to answer.
    request.set_id(directive);
    request.set_uri("/nmv/countpages");
    return request;
  }

  // The reply the fake engine sends for the request, read through the pool.
  void Exchange(const std::string& directive, numerel::ResponseWrapper& reply) {
    // The id is released on both paths, so a case that throws does not keep its engine lent; the
    // catch rethrows so the caller sees the pool's own exception.
    const std::uint64_t id = AcquireWithin();
    pool->send(Scripted(directive), id);
    try {
      pool->receive(reply, id);
    } catch (...) {
      pool->release(id);
      throw;
    }
    pool->release(id);
  }

  std::string ReplyFile(const numerel::ResponseWrapper& reply) {
    // ++replies gives reply1, reply2, … so each table row writes its own file, and the
    // "reply:<path>" directive points the fake engine at that serialized response.
    const std::filesystem::path file = dir / ("reply" + std::to_string(++replies));
    et::write_file(file, reply.SerializeAsString());
    return "reply:" + file.string();
  }

  // Waits until acquire gives up on a pool that lost every engine; the exception's text.
  std::string LossWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        // Here no engine should ever be lent: 0 means none is free yet and the loop polls again,
        // while any real id is recorded as a failure.
        EXPECT_EQ(pool->acquire(), 0u);
      } catch (const IoException& error) {
        return error.what();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the limit the empty text is returned, so the caller's comparison fails too.
    ADD_FAILURE() << "the pool kept waiting for an engine";
    return {};
  }

  // Counts reply files for this fixture instance, so names restart at reply1 in each test.
  int replies = 0;
};

// code is sent as the error's error_code, notes are copied into its notes map, is checks the
// thrown type and text is compared exactly with what().
struct ErrorCase {
  int code;
  Notes notes;
  std::function<bool(const std::exception&)> is;
  std::string text;
};

TEST_F(FakeEnginePool, EveryErrorCodeBecomesItsException) {
  const std::string note = "line one\r\nline two\r\n";
  // The note as the user reads it: sentences (see user_words_test.cpp).
  const std::string words = "Line one.\r\nLine two.\r\n";
  // Codes 0, 4, 7 and 12 appear twice: with and without notes. For 0 and 4 the note is added as
  // words, 7 needs "uri" and 12 needs "message", and 13 is past the listed codes.
  const std::vector<ErrorCase> cases = {
      {0, {}, Is<Cos::ParseError>, "The file is corrupt."},
      {0, {{"message", note}}, Is<Cos::ParseError>, "The file is corrupt.\r\n" + words},
      {1,
       {{"message", note}},
       Is<FileEncryptedException>,
       "The file is encrypted and cannot be modified."},
      {2,
       {{"message", note}},
       Is<PermissionDeniedException>,
       "The operating system denied you permission to read or write the file.\r\n" + words},
      {3, {{"message", note}}, Is<Cos::ParseError>, "The file was not found."},
      {4, {{"message", note}}, Is<InternalErrorException>, "Internal error.\r\n" + words},
      {4, {}, Is<InternalErrorException>, "Internal error."},
      {5,
       {},
       Is<DeviceErrorException>,
       "There was a problem reading from or writing to the device."},
      {6,
       {{"message", note}},
       Is<Cos::ParseError>,
       "The file format is not understood by this program.\r\n" + words},
      {7, {{"uri", "/nmv/x"}}, Is<InternalErrorException>, "Bad uri: /nmv/x"},
      {7,
       {},
       Is<InternalErrorException>,
       "The engine's error NoSuchUri came without its note \"uri\"."},
      {8,
       {{"feature", "LZW"}, {"message", note}},
       Is<InternalErrorException>,
       "Unimplemented feature: LZW"},
      {9, {{"explanation", "no path"}}, Is<InternalErrorException>, "No path.\r\n"},
      {10, {{"message", note}}, Is<TiffHistoryException>, "The file has no stamp to undo."},
      {11, {}, Is<InternalErrorException>, "No pending save."},
      {12, {{"message", note}}, Is<InternalErrorException>, words},
      {12,
       {},
       Is<InternalErrorException>,
       "The engine's error OtherIoError came without its note \"message\"."},
      {13, {}, Is<InternalErrorException>, "Unknown error code 13."},
  };
  Start(2);
  for (const ErrorCase& row : cases) {
    // Rows share codes, so the trace names the note count as well to tell them apart.
    SCOPED_TRACE(::testing::Message()
                 << "code " << row.code << " with " << row.notes.size() << " notes");
    numerel::ResponseWrapper sent;
    // The cast lets the table send 13, which only the unknown-code path handles.
    sent.mutable_error()->set_error_code(static_cast<numerel::ErrorCode>(row.code));
    for (const auto& [key, value] : row.notes)
      (*sent.mutable_error()->mutable_notes())[key] = value;
    numerel::ResponseWrapper received;
    try {
      Exchange(ReplyFile(sent), received);
      // Reached only if receive returned normally for an error reply.
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::exception& error) {
      // On a type mismatch the actual class's name is printed.
      EXPECT_TRUE(row.is(error)) << typeid(error).name();
      EXPECT_EQ(error.what(), row.text);
    }
  }
  // An answer without an error passes as it is.
  numerel::ResponseWrapper counted;
  // A control row: a reply without an error must come through unchanged.
  counted.mutable_count_pages()->set_page_count(7);
  numerel::ResponseWrapper received;
  Exchange(ReplyFile(counted), received);
  EXPECT_EQ(received.count_pages().page_count(), 7u);
}

TEST_F(FakeEnginePool, RepliesThatAreEmptyTooLongOrNoMessage) {
  Start(1);
  numerel::ResponseWrapper empty;
  // The "empty" directive yields a reply with no response set, which is not treated as an error.
  Exchange("empty", empty);
  EXPECT_EQ(empty.response_case(), numerel::ResponseWrapper::RESPONSE_NOT_SET);

  // After a bad frame or a broken pipe the engine is abandoned rather than released, so the pool
  // drops it instead of lending it again.
  const auto failure = [&](const std::string& directive) {
    const std::uint64_t id = AcquireWithin();
    pool->send(Scripted(directive), id);
    numerel::ResponseWrapper reply;
    std::string text;
    try {
      pool->receive(reply, id);
    } catch (const IoException& error) {
      text = error.what();
    }
    pool->abandon(id);
    return text;
  };
  // 67108865 is one byte over the 67108864-byte limit in the expected text, so the check sits
  // exactly at the boundary.
  EXPECT_EQ(failure("length:67108865"),
            "The engine's reply of 67108865 bytes is longer than the limit of 67108864 bytes.");
  EXPECT_EQ(failure("length:4294967295"),
            "The engine's reply of 4294967295 bytes is longer than the limit of 67108864 bytes.");
  const std::filesystem::path garbage = dir / "garbage";
  et::write_file(garbage, "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(failure("reply:" + garbage.string()), "The engine's reply is not a valid response.");
  // The fake engine ends while a request is outstanding.
  EXPECT_EQ(failure("exit"), "The engine closed its pipe before it replied.");
  // Each abandoned engine was replaced.
  numerel::ResponseWrapper after;
  // With Start(1) and four engines abandoned, this succeeds only if the pool started a replacement
  // each time.
  Exchange("empty", after);
}

TEST_F(FakeEnginePool, AnEngineThatNeverConnectsIsKilledAndGivenUpAfterOneDeadline) {
  et::ScopedEnv start("FAKE_ENGINE_START", "hang");
  const auto started = std::chrono::steady_clock::now();
  // 2000 ms appears in the message as "2 seconds".
  Start(2, std::chrono::milliseconds(2000));
  const std::string text = LossWithin(std::chrono::seconds(20));
  // Another start would only wait as long again.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5000));
  EXPECT_EQ(text, std::string("No engine is available. The engine ") + FAKE_ENGINE +
                      " did not connect within 2 seconds.");
}

TEST_F(FakeEnginePool, AnEngineThatEndsBeforeConnectingIsReplacedWithinABound) {
  et::ScopedEnv start("FAKE_ENGINE_START", "exit");
  Start(3);
  const std::string text = LossWithin(std::chrono::seconds(10));
  EXPECT_EQ(text, std::string("No engine is available. The engine ") + FAKE_ENGINE +
                      " ended before it connected (exit code 3).");
}

TEST_F(FakeEnginePool, PlacesGivenUpAreStartedAgainWhenAJobBegins) {
  {
    // The scope ends the variable before startMissing, so the restarted engines start normally.
    et::ScopedEnv start("FAKE_ENGINE_START", "exit");
    Start(2);
    LossWithin(std::chrono::seconds(10));
  }
  // Places given up after the failed starts are filled again; without this the Exchange below
  // would find no engine.
  pool->startMissing();
  numerel::ResponseWrapper reply;
  Exchange("empty", reply);
}

TEST_F(FakeEnginePool, AnEngineThatClosesItsPipeAtOnceEndsInAnErrorNotAWait) {
  et::ScopedEnv start("FAKE_ENGINE_START", "refuse-fonts");
  Start(1, std::chrono::milliseconds(500));
  // Mostly the font request finds the pipe closed and is tried again until the deadline. When
  // the engine closed its end only after the request had left, the engine is lent and the
  // first request fails instead. Either way the caller gets an error within a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string text;
  // Polls until the first error text or 15 s; acquire returning 0 just means no engine is free
  // yet.
  while (text.empty() && std::chrono::steady_clock::now() < deadline) {
    try {
      if (const std::uint64_t id = pool->acquire()) {
        pool->send(Scripted("empty"), id);
        numerel::ResponseWrapper reply;
        pool->receive(reply, id);
        // A successful receive from an engine whose pipe is closed is itself a failure.
        ADD_FAILURE() << "an engine without a pipe answered";
        break;
      }
    } catch (const IoException& error) {
      text = error.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // ASSERT ends the test here if no error came within the bound.
  ASSERT_NE(text, "");
  // Only the "no engine" texts are checked exactly; an error from the lent-engine path only has to
  // be non-empty.
  if (text.starts_with("No engine is available.")) {
    // On a loaded machine the engine may not even have connected by the deadline.
    const std::string engine = std::string("No engine is available. The engine ") + FAKE_ENGINE;
    // The 500 ms deadline appears in these messages as "0.5 seconds".
    EXPECT_THAT(text,
                ::testing::AnyOf(engine + " did not take its font request within 0.5 seconds.",
                                 engine + " did not connect within 0.5 seconds."));
  }
}

TEST_F(FakeEnginePool, TheFontRequestNamesFontsThatImageMagickKnows) {
  const std::filesystem::path fonts = dir / "fonts";
  std::filesystem::create_directory(fonts);
  // The test expects the engine's font request to show up as a file in this folder.
  et::ScopedEnv folder("FAKE_ENGINE_FONT_DIR", fonts.string());
  Start(1);
  // Once the engine has answered a request, it has kept its font request.
  numerel::ResponseWrapper reply;
  Exchange("empty", reply);
  std::vector<std::filesystem::path> frames(std::filesystem::directory_iterator(fonts), {});
  // Exactly one file: the font request was sent once.
  ASSERT_EQ(frames.size(), 1u);

  // The saved bytes are decoded by protoc into text format against the desktop schema.
  const std::string text = numerlib::testing::protoc_decode(
      "numerel.RequestWrapper", et::read_file(frames[0]), numerlib::testing::desktop_schema_dir());
  EXPECT_NE(text.find("uri: \"/nmv/initialize_fonts\""), std::string::npos) << text;
  // The request may not name a font collection file.
  EXPECT_EQ(text.find("ttc_path"), std::string::npos) << text;
  const std::string known = et::run_tool("convert", {"-list", "font"}).output;
  // Each entry: its key, then the value's UTF-16 units as numbers.
  const std::regex entry(R"re(key: "([A-Za-z-]+)"\s*value \{((?:\s*chars: \d+)*)\s*\})re");
  std::set<std::string> keys;
  for (auto found = std::sregex_iterator(text.begin(), text.end(), entry);
       found != std::sregex_iterator(); ++found) {
    keys.insert((*found)[1]);
    std::string name;
    const std::string units = (*found)[2];
    const std::regex unit(R"(\d+)");
    for (auto number = std::sregex_iterator(units.begin(), units.end(), unit);
         number != std::sregex_iterator(); ++number)
      name.push_back(static_cast<char>(std::stoi(number->str())));
    // The name must match a whole "Font: <name>" line, not a prefix of a longer name.
    EXPECT_NE(known.find("Font: " + name + "\n"), std::string::npos) << name;
  }
  // The key set is compared exactly: all twelve names, with none extra and none missing.
  EXPECT_EQ(keys, (std::set<std::string>{"Courier", "Courier-Bold", "Courier-BoldOblique",
                                         "Courier-Oblique", "Helvetica", "Helvetica-Bold",
                                         "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Bold",
                                         "Times-BoldItalic", "Times-Italic", "Times-Roman"}));
}

}  // namespace
}  // namespace numdesk::testing
