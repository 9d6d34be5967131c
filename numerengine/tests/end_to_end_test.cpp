// The engine program through its real socket with the real protocol: a client that frames
// requests itself, answers checked against qpdf and identify, and the ways an engine ends.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <thread>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "server/os_string.hpp"

namespace numerengine::testing {
namespace {

using namespace std::chrono_literals;

// A served engine: `run-server` on a socket in its own folder, and the client connected.
class Served : public ::testing::Test {
 protected:
  // The data home is set inside the test's own folder, so the undo and fonts folders that later
  // tests check are looked for under dir/data.
  void SetUp() override {
    engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "info"}});
    // An empty optional means no connection; the assertion below then fails the setup before any
    // test body runs.
    client = connect_when_listening(socket);
    ASSERT_TRUE(client);
  }

  // Sends one request and returns its one response over the shared client. Tests that send
  // malformed bytes use send_frame and receive_frame on the same client instead.
  numerel::ResponseWrapper ask(const numerel::RequestWrapper& request) {
    return exchange(*client, request);
  }

  // The engine ends once the client has gone; its exit code.
  std::optional<int> close_and_wait() {
    // Dropping the client closes the socket between requests, which is how the engine is told to
    // finish.
    client.reset();
    return engine->wait();
  }

  // Declared first, so it is built before the socket path that is made from it and destroyed last,
  // after the engine and the client that live inside it.
  TempDir dir;
  std::filesystem::path socket = dir / "engine.sock";
  // Emplaced in SetUp, not in the constructor, and left in place so close_and_wait and the tests
  // can still wait on it and read its output.
  std::optional<EngineProcess> engine;
  std::optional<platform::LocalStream> client;
};

// Each expected count comes from qpdf or identify, not from the engine, and all eight requests
// share one connection: an error answer must leave the engine ready for the next file.
TEST_F(Served, CountsPagesOfEveryKindInOneSession) {
  TempDir files;
  qpdf_rewrite(simple_pdf(6), {}, files / "classic.pdf");
  qpdf_rewrite(simple_pdf(9), {"--object-streams=generate"}, files / "streams.pdf");
  // Encrypted with user password u and owner password o at key length 256, so the engine is
  // expected to answer Encrypted rather than a count.
  qpdf_rewrite(simple_pdf(2), {"--encrypt", "u", "o", "256", "--"}, files / "encrypted.pdf");
  make_image({"-size", "40x30", "xc:white"}, files / "photo.jpg");
  // Five xc: inputs make a multi-frame TIFF; its expected count is whatever identify lists for it.
  make_image({"-size", "20x20", "xc:red", "xc:green", "xc:blue", "xc:white", "xc:black"},
             files / "scan.tiff");
  write_file(files / "notes.txt", "text");

  const struct {
    const char* name;
    std::optional<unsigned> pages;  // else the error
    // Read only when pages is empty; the {} given in the counting cases is never compared.
    numerel::ErrorCode error;
  } cases[] = {
      {"classic.pdf", *qpdf_page_count(files / "classic.pdf"), {}},
      {"streams.pdf", *qpdf_page_count(files / "streams.pdf"), {}},
      {"encrypted.pdf", std::nullopt, numerel::Encrypted},
      {"photo.jpg", identify_frame_count(files / "photo.jpg"), {}},
      {"scan.tiff", identify_frame_count(files / "scan.tiff"), {}},
      {"notes.txt", std::nullopt, numerel::UnknownFileFormat},
      {"missing.pdf", std::nullopt, numerel::NotFound},
      {"missing.jpg", std::nullopt, numerel::NotFound},
  };
  for (const auto& c : cases) {
    // A distinct id for each file shows that every response echoes the id of its own request.
    const std::string id = std::string("id of ") + c.name;
    const numerel::ResponseWrapper response = ask(count_request(files / c.name, id));
    EXPECT_EQ(response.request_id(), id);
    if (c.pages) {
      // ASSERT ends the whole test, not just this case, so count_pages() is never read from an
      // error response.
      ASSERT_TRUE(response.has_count_pages()) << c.name << ": " << response.DebugString();
      EXPECT_EQ(response.count_pages().page_count(), *c.pages) << c.name;
    } else {
      ASSERT_TRUE(response.has_error()) << c.name;
      EXPECT_EQ(response.error().error_code(), c.error) << c.name;
    }
  }
  EXPECT_EQ(close_and_wait(), 0);
}

TEST_F(Served, EmptyFramesAndUnknownUrisAreAnsweredWithNoSuchUri) {
  // A zero-length frame is an empty message, which parses as a RequestWrapper with no uri, so it
  // is answered instead of stopping the engine.
  send_frame(*client, "");
  numerel::ResponseWrapper empty;
  std::optional<std::string> bytes = receive_frame(*client);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(empty.ParseFromString(*bytes));
  EXPECT_EQ(empty.request_id(), "");
  ASSERT_TRUE(empty.has_error());
  EXPECT_EQ(empty.error().error_code(), numerel::NoSuchUri);
  // Exactly one note, keyed uri, holding the empty uri that was asked for.
  ASSERT_EQ(empty.error().notes().size(), 1u);
  EXPECT_EQ(empty.error().notes().at("uri"), "");

  // Uri matching is case-sensitive: /nmv/CountPages is refused, although count_request uses
  // /nmv/countpages.
  for (const char* uri : {"/nmv/CountPages", "/nmv/launch_missiles"}) {
    // x.pdf need not exist, because the uri is refused before the path is looked at (NoSuchUri,
    // not NotFound).
    numerel::RequestWrapper request = count_request(dir / "x.pdf", "u");
    request.set_uri(uri);
    const numerel::ResponseWrapper response = ask(request);
    EXPECT_EQ(response.request_id(), "u");
    ASSERT_TRUE(response.has_error());
    EXPECT_EQ(response.error().error_code(), numerel::NoSuchUri);
    EXPECT_EQ(response.error().notes().at("uri"), uri);
  }
  EXPECT_EQ(close_and_wait(), 0);
}

TEST_F(Served, InitializeFontsIsNeverAnswered) {
  TempDir files;
  write_file(files / "one.pdf", simple_pdf(1));
  numerel::RequestWrapper fonts;
  fonts.set_id("fonts");
  fonts.set_uri("/nmv/initialize_fonts");
  (*fonts.mutable_initialize_fonts()->mutable_ttf_path())["Courier"] =
      numerlib::server::os_string_from_path("Courier-New");
  // Sent as a raw frame, not through ask, because ask would wait for a response that never comes.
  send_frame(*client, fonts.SerializeAsString());
  // The next frame that arrives is the count's: the fonts request left none behind.
  const numerel::ResponseWrapper first = ask(count_request(files / "one.pdf", "count-1"));
  EXPECT_EQ(first.request_id(), "count-1");
  const numerel::ResponseWrapper second = ask(count_request(files / "one.pdf", "count-2"));
  EXPECT_EQ(second.request_id(), "count-2");
  EXPECT_EQ(second.count_pages().page_count(), 1u);
  // The unanswered request still had an effect: the fonts folder now exists under the test's data
  // home.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data/TallowmereSoftware/Numerel/fonts"));
  EXPECT_EQ(close_and_wait(), 0);
}

TEST_F(Served, SaveWithoutAStampAndRequestsWithTheWrongMember) {
  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  const numerel::ResponseWrapper saved = ask(save);
  ASSERT_TRUE(saved.has_error());
  // A save with no earlier stamp in this session is NoPendingSave and carries no notes.
  EXPECT_EQ(saved.error().error_code(), numerel::NoPendingSave);
  EXPECT_TRUE(saved.error().notes().empty());

  // A count that carries a stamp member counts an empty path.
  numerel::RequestWrapper wrong;
  wrong.set_uri("/nmv/countpages");
  *wrong.mutable_stamp()->mutable_file_path() =
      numerlib::server::os_string_from_path(dir / "a.pdf");
  const numerel::ResponseWrapper counted = ask(wrong);
  ASSERT_TRUE(counted.has_error());
  // UnknownFileFormat, not NotFound: the path dir/a.pdf inside the stamp member is never looked
  // at.
  EXPECT_EQ(counted.error().error_code(), numerel::UnknownFileFormat);

  numerel::RequestWrapper undo_dir;
  undo_dir.set_uri("/nmv/get_undo_dir");
  // get_undo_dir needs no member; the folder it names lies under the XDG_DATA_HOME set in SetUp.
  const numerel::ResponseWrapper folder = ask(undo_dir);
  ASSERT_TRUE(folder.has_undo_dir());
  EXPECT_EQ(numerlib::server::path_from_os_string(folder.undo_dir().undo_dir()),
            dir / "data/TallowmereSoftware/Numerel/undo");
  EXPECT_EQ(close_and_wait(), 0);
}

TEST_F(Served, OnlyOneClientIsServed) {
  // Once the first client is served, its socket file is gone.
  numerel::RequestWrapper nothing;
  // An empty RequestWrapper has no uri and gets an error answer; getting any answer proves the
  // first client is being served before the second connect is tried.
  ASSERT_TRUE(ask(nothing).has_error());
  auto second = platform::LocalStream::connect(socket);
  ASSERT_FALSE(second);
  // NotFound, not a refused connection: the socket path no longer exists.
  EXPECT_EQ(second.error().kind(), platform::IoErrorKind::NotFound);
  EXPECT_EQ(close_and_wait(), 0);
}

// Closing between requests is how a client is done with its engine: exit code 0 and no error.
TEST_F(Served, ClosingTheSocketBetweenRequestsEndsTheEngineCleanly) {
  EXPECT_EQ(close_and_wait(), 0);
  // The serving message appears on standard output, so a clean end leaves standard error empty.
  EXPECT_EQ(engine->standard_error(), "");
  EXPECT_NE(engine->standard_output().find("Serving a client on " + socket.string()),
            std::string::npos);
}

// A close inside a frame means a request was lost: exit code 1 with the reason.
TEST(EndToEnd, ClosingTheSocketInsideARequestIsAnError) {
  const struct {
    std::string sent;
    const char* error;
  } cases[] = {
      {std::string("\0\0", 2), "Error: failed to read the length of a request"},
      {std::string("\0\0\0\x09"
                   "abc",
                   7),
       "Error: failed to read a request of 9 bytes"},
  };
  // Each case needs its own engine, because the engine exits once its client closes.
  for (const auto& c : cases) {
    TempDir dir;
    const auto socket = dir / "engine.sock";
    EngineProcess engine(
        dir.path(), {"run-server", socket.string()},
        {{"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "error"}});
    std::optional<platform::LocalStream> client = connect_when_listening(socket);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->write_all(c.sent));
    // Closes in the middle of a frame, so the engine's read meets end of stream there.
    client.reset();
    EXPECT_EQ(engine.wait(), 1) << c.error;
    const std::string error = engine.standard_error();
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_NE(error.find("the peer closed the connection"), std::string::npos) << error;
  }
}

TEST_F(Served, UnparsableBytesStopTheEngineWith101) {
  // A correctly framed body that is not a valid request.
  send_frame(*client, std::string("\xff\xfe\0A", 4));
  EXPECT_FALSE(receive_frame(*client));  // no response, the socket closed
  // Unlike a close inside a frame (exit 1), an unparsable body ends the engine with 101, and no
  // response is written.
  EXPECT_EQ(engine->wait(), 101);
  // Each byte as the character of that code, in UTF-8.
  EXPECT_EQ(engine->standard_error(),
            std::string("failed to parse request as json \xc3\xbf\xc3\xbe") + '\0' + "A\n");
}

// libprotobuf's own complaint (a string field that is not UTF-8) goes through our log, to
// standard output in its format; standard error holds only the engine's last words.
TEST_F(Served, LibprotobufComplaintsGoThroughTheLog) {
  send_frame(*client, std::string("\x12\x01\xff", 3));  // uri = the byte 0xFF
  EXPECT_FALSE(receive_frame(*client));
  EXPECT_EQ(engine->wait(), 101);
  EXPECT_EQ(engine->standard_error(), "failed to parse request as json \x12\x01\xc3\xbf\n");
  const std::string output = engine->standard_output();
  // Needs a line that starts with a date-time stamp, the level ERROR and the logger name in
  // brackets, followed on the same line by protobuf's UTF-8 message.
  EXPECT_TRUE(std::regex_search(
      output, std::regex(R"(\n\d{4}-\d\d-\d\dT[^ ]+ ERROR \[google::protobuf\] [^\n]*)"
                         R"(String field 'numerel\.RequestWrapper\.uri' contains invalid UTF-8)")))
      << output;
}

TEST_F(Served, AnOverlongFrameStopsTheEngineBeforeAnyAllocation) {
  // Four 0xff bytes state a length of 4294967295, far over the limit, so the engine must stop on
  // the header alone; no body is ever sent.
  ASSERT_TRUE(client->write_all(std::string_view("\xff\xff\xff\xff", 4)));
  // The time bound shows that the engine refused the frame without trying to read or reserve that
  // many bytes.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(engine->wait(), 101);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(engine->standard_error(),
            "a request frame of 4294967295 bytes is longer than the limit of 268435456 bytes\n");
}

TEST(EndToEnd, AClientOfAnotherUserIsRefused) {
  const std::optional<User> other = other_user();
  // Only root can switch to another user in the child below.
  if (!other) GTEST_SKIP() << "needs root to act as a second user";
  TempDir dir;
  // 0777 lets the other user reach the socket inside this folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const auto socket = dir / "engine.sock";
  EngineProcess engine(dir.path(), {"run-server", socket.string()},
                       {{"NUMERENGINE_LOG", "warn"}, {"XDG_DATA_HOME", (dir / "data").string()}});
  // Opened to everyone once the engine has set its mode, so only the uid check stands.
  struct stat info {};
  // Up to 3000 polls of 1 ms, until the socket exists with mode 0600, so the chmod below is not
  // narrowed again by the engine.
  for (int i = 0;
       i < 3000 && !(::stat(socket.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600); ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

  // The child drops extra groups, then sets gid, then uid, in that order: once the uid is changed
  // it could no longer change its groups or gid. Exit 2 means it could not switch, 3 that the
  // engine did not simply hang up, 4 that it never connected; only 0 passes.
  const pid_t foreign = ::fork();
  if (foreign == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(other->gid) != 0 || ::setuid(other->uid) != 0)
      ::_exit(2);
    for (int attempt = 0; attempt < 3000; ++attempt) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, socket.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        char byte = 0;
        ::_exit(::read(fd, &byte, 1) == 0 ? 0 : 3);  // 0: the engine hung up
      }
      ::close(fd);
      ::usleep(1000);
    }
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The engine still waits for its own user's client.
  std::optional<platform::LocalStream> client = connect_when_listening(socket);
  ASSERT_TRUE(client);
  write_file(dir / "one.pdf", simple_pdf(3));
  EXPECT_EQ(exchange(*client, count_request(dir / "one.pdf", "mine")).count_pages().page_count(),
            3u);
  client.reset();
  EXPECT_EQ(engine.wait(), 0);
  // The refusal names the socket and the other user's uid on standard output.
  EXPECT_NE(engine.standard_output().find("Refused a client on " + socket.string() +
                                          ": the peer runs as user " + std::to_string(other->uid)),
            std::string::npos)
      << engine.standard_output();
}

TEST(EndToEnd, ConnectToServerServesThePipeThatTheDesktopMade) {
  TempDir dir;
  const std::string name = "Numerel-6F9619FF-8B86-D011-B42D-00C04FC964FF";
  const std::map<std::string, std::optional<std::string>> environment{
      {"XDG_RUNTIME_DIR", dir.path().string()}, {"NUMERENGINE_LOG", "error"}};
  // The desktop's side: a listener at XDG_RUNTIME_DIR/numerel/<name>, with the folder made
  // owner-only before it listens.
  auto listener = platform::LocalListener::listen([&] {
    std::filesystem::create_directory(dir / "numerel");
    std::filesystem::permissions(dir / "numerel", std::filesystem::perms::owner_all);
    return dir / "numerel" / name;
  }());
  ASSERT_TRUE(listener) << listener.error().text();
  // The engine is given the pipe-style name, and the accept below succeeds only if it reaches the
  // listener made above under XDG_RUNTIME_DIR.
  EngineProcess engine(dir.path(), {"connect-to-server", R"(\\.\pipe\)" + name}, environment);
  auto pipe = listener->accept();
  ASSERT_TRUE(pipe) << pipe.error().text();
  write_file(dir / "doc.pdf", simple_pdf(5));
  const numerel::ResponseWrapper response = exchange(*pipe, count_request(dir / "doc.pdf", "G"));
  EXPECT_EQ(response.request_id(), "G");
  EXPECT_EQ(response.count_pages().page_count(), 5u);
  { platform::LocalStream closing = std::move(*pipe); }
  EXPECT_EQ(engine.wait(), 0);
  EXPECT_EQ(engine.standard_error(), "");
}

TEST(EndToEnd, ConnectToAPipeThatDoesNotExist) {
  TempDir dir;
  EngineProcess engine(dir.path(), {"connect-to-server", (dir / "nothing").string()},
                       {{"NUMERENGINE_LOG", "error"}});
  // Exit 1 with the cause chain ending in the OS error for a missing path; nothing is written to
  // standard output.
  EXPECT_EQ(engine.wait(), 1);
  EXPECT_EQ(engine.standard_error(),
            "Error: failed to connect to the pipe " + (dir / "nothing").string() +
                "\n\nCaused by:\n    0: No such file or directory (os error 2)\n");
  EXPECT_EQ(engine.standard_output(), "");
}

}  // namespace
}  // namespace numerengine::testing
