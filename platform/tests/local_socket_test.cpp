// Local sockets: whole reads and writes, end of connection as errors, descriptors that children
// never inherit, socket files that come and go with their listener, and peers of other users.
#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "socket_test_support.hpp"

// This program's chmod: while armed, a call that names the socket first swaps in a symlink to
// the victim at that name, as a user who owns the socket's folder could do between bind and a
// change of mode by name. The listener must never be open to that.
namespace {
struct SymlinkSwap {
  std::string socket;
  std::string victim;
  bool armed = false;
};
SymlinkSwap g_swap;
}  // namespace

extern "C" int chmod(const char* path, mode_t mode) {
  if (g_swap.armed && g_swap.socket == path) {
    g_swap.armed = false;
    ::unlink(path);
    if (::symlink(g_swap.victim.c_str(), path) != 0) std::abort();
  }
  return static_cast<int>(::syscall(SYS_fchmodat, AT_FDCWD, path, mode));
}

namespace platform {
namespace {

using testing::connected_pair;
using testing::Pair;
using testing::TempDir;

bool is_close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(LocalSocket, CarriesLargeMessagesWholeInBothDirections) {
  TempDir dir;
  Pair pair = connected_pair(dir.path() / "s");
  EXPECT_EQ(pair.client.peer_uid(), ::geteuid());
  EXPECT_EQ(pair.server.peer_uid(), ::geteuid());

  // Larger than the socket buffers, so both sides loop over partial transfers.
  std::vector<std::uint8_t> sent(3 << 20);
  std::iota(sent.begin(), sent.end(), std::uint8_t{7});
  std::thread writer([&] { EXPECT_TRUE(pair.client.write_all(sent)); });
  std::vector<std::uint8_t> received(sent.size());
  ASSERT_TRUE(pair.server.read_exact(received));
  writer.join();
  EXPECT_EQ(received, sent);

  ASSERT_TRUE(pair.server.write_all(std::string_view("reply")));
  std::vector<std::uint8_t> reply(5);
  ASSERT_TRUE(pair.client.read_exact(reply));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "reply");
  std::vector<std::uint8_t> none;
  EXPECT_TRUE(pair.client.read_exact(none));
}

TEST(LocalSocket, APeerThatClosesGivesErrorsNotSignals) {
  TempDir dir;
  Pair pair = connected_pair(dir.path() / "s");
  ASSERT_TRUE(pair.client.write_all(std::string_view("ab")));
  { LocalStream gone = std::move(pair.client); }

  // Two of three bytes arrived: the read fails rather than returning a part.
  std::vector<std::uint8_t> buffer(3);
  auto read = pair.server.read_exact(buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), IoErrorKind::UnexpectedEof);

  // SIGPIPE is at its default here: a signal would end the test program.
  std::string big(1 << 20, 'x');
  auto first = pair.server.write_all(big);
  auto second = pair.server.write_all(big);
  ASSERT_FALSE(first && second);
  const IoError& error = first ? second.error() : first.error();
  EXPECT_TRUE(error.kind() == IoErrorKind::BrokenPipe ||
              error.kind() == IoErrorKind::ConnectionReset)
      << error.text();
}

TEST(LocalSocket, EveryDescriptorIsCloseOnExecAndTheSocketFileIsPrivate) {
  TempDir dir;
  const auto path = dir.path() / "s";
  Pair pair = connected_pair(path);
  EXPECT_TRUE(is_close_on_exec(pair.listener.fd()));
  EXPECT_TRUE(is_close_on_exec(pair.client.fd()));
  EXPECT_TRUE(is_close_on_exec(pair.server.fd()));
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The mode is set on the socket before bind, never by name, and the umask cannot widen it.
TEST(LocalSocket, TheSocketModeIsNeverSetByName) {
  TempDir dir;
  const auto path = dir.path() / "s";
  const auto victim = dir.path() / "victim";
  std::ofstream(victim) << "not the socket";
  ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
  g_swap = {path.string(), victim.string(), true};
  const mode_t old_mask = ::umask(0);
  auto listener = LocalListener::listen(path);
  ::umask(old_mask);
  g_swap.armed = false;
  ASSERT_TRUE(listener) << listener.error().text();

  struct stat info {};
  ASSERT_EQ(::lstat(victim.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(LocalSocket, TheListenerRemovesItsOwnSocketFileOnly) {
  TempDir dir;
  const auto path = dir.path() / "s";
  {
    auto listener = LocalListener::listen(path);
    ASSERT_TRUE(listener);
    ASSERT_TRUE(std::filesystem::exists(path));
    LocalListener moved = std::move(*listener);  // the moved-from one removes nothing
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  // A file that took the socket's place is someone else's.
  {
    auto listener = LocalListener::listen(path);
    ASSERT_TRUE(listener);
    std::filesystem::remove(path);
    std::ofstream(path) << "not ours";
  }
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(LocalSocket, ListeningNeverReplacesAnExistingFile) {
  TempDir dir;
  const auto path = dir.path() / "taken";
  std::ofstream(path) << "keep me";
  auto listener = LocalListener::listen(path);
  ASSERT_FALSE(listener);
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

TEST(LocalSocket, ConnectAndListenFailures) {
  TempDir dir;
  auto missing = LocalStream::connect(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");

  // A socket file whose listener is gone.
  const auto stale = dir.path() / "stale";
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  auto refused = LocalStream::connect(stale);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), IoErrorKind::ConnectionRefused);

  // Longer than a socket address holds: refused instead of cut to another name.
  const auto long_path = dir.path() / std::string(120, 'n');
  auto too_long = LocalListener::listen(long_path);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind(), IoErrorKind::InvalidInput);
  EXPECT_FALSE(LocalStream::connect(long_path));
}

// A listener and a client of different users refuse each other; the listener keeps waiting
// for a client of its own user.
TEST(LocalSocket, PeersOfAnotherUserAreRefusedOnBothSides) {
  const auto other = testing::other_user();
  if (!other) GTEST_SKIP() << "needs root to act as a second user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const auto path = dir.path() / "s";

  {
    log::Capture capture(log::Level::Warn);
    auto listener = LocalListener::listen(path);
    ASSERT_TRUE(listener);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);  // let the other user reach the socket at all
    // Connects without checking its peer, and succeeds only when the listener drops it.
    const pid_t foreign = testing::start_as_user(*other, [&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 2;
      char byte = 0;
      return ::read(fd, &byte, 1) == 0 ? 0 : 3;
    });
    std::optional<std::expected<LocalStream, IoError>> own;
    std::thread own_client([&] {
      EXPECT_EQ(testing::exit_code_of(foreign), 0);
      own = LocalStream::connect(path);
    });
    auto accepted = listener->accept();
    own_client.join();
    ASSERT_TRUE(accepted) << accepted.error().text();
    EXPECT_EQ(accepted->peer_uid(), ::geteuid());
    ASSERT_TRUE(own && *own);
    const auto warnings = capture.messages(log::Level::Warn, "platform::local_socket");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the peer runs as user " + std::to_string(other->uid)),
              std::string::npos);
  }

  // The other user listens; our connect sees a foreign peer and refuses it.
  const auto foreign_path = dir.path() / "foreign";
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t listener = testing::start_as_user(*other, [&] {
    auto own_listener = LocalListener::listen(foreign_path);
    if (!own_listener || ::chmod(foreign_path.c_str(), 0666) != 0) return 2;
    if (::write(ready[1], "r", 1) != 1) return 3;
    char byte = 0;
    return ::read(done[0], &byte, 1) == 1 ? 0 : 4;  // stays until the test is done
  });
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  auto connected = LocalStream::connect(foreign_path);
  ASSERT_EQ(::write(done[1], "d", 1), 1);
  EXPECT_EQ(testing::exit_code_of(listener), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(connected.error().text(), "the peer runs as user " + std::to_string(other->uid) +
                                          ", not as user " + std::to_string(::geteuid()));
}

}  // namespace
}  // namespace platform
