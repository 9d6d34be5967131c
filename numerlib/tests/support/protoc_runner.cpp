/*
 * Runs the system's protoc as a child process for the tests and wraps its encode, decode and
 * raw-decode modes. Each run_protoc call gets a fresh temporary folder: the input is written to a
 * file there, and protoc is spawned with its standard input, output and error redirected to files
 * in that folder. The outputs are read back once protoc exits, and the folder is removed when the
 * call returns. Schema folders come from the NUMEREL_SOURCE_DIR environment variable. The wrappers
 * report a non-zero exit as a test failure but still return whatever protoc wrote.
 */
#include "protoc_runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawn so that protoc inherits this process's environment.
extern char** environ;

namespace numerlib::testing {
namespace {

// Opened in binary mode, so protoc's bytes come back without newline translation.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A temporary folder that is removed with everything in it.
class TempDir {
 public:
  // mkdtemp replaces the X's in place, so it needs the writable buffer of name.
  TempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "numerlib-protoc-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // A copy would remove the same folder a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::filesystem::path engine_schema_dir() {
  const char* source = std::getenv("NUMEREL_SOURCE_DIR");
  if (source == nullptr) throw std::runtime_error("NUMEREL_SOURCE_DIR is not set");
  return std::filesystem::path(source) / "numerlib/src/server";
}

std::filesystem::path desktop_schema_dir() { return engine_schema_dir() / "desktop"; }

ProtocResult run_protoc(const std::vector<std::string>& args, std::string_view input) {
  TempDir dir;
  const auto in_path = dir.path() / "in", out_path = dir.path() / "out",
             err_path = dir.path() / "err";
  // The temporary stream closes at the end of this statement, so the input file is complete before
  // protoc opens it.
  std::ofstream(in_path, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  // The folder is fresh, so the output files are always new and need no truncation.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
  // The path is absolute and posix_spawn, not posix_spawnp, is used, so PATH is never searched.
  std::vector<std::string> argv_text{"/usr/bin/protoc"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // arg.data() gives the non-const pointers posix_spawn takes. argv_text must outlive the spawn.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {-1, {}, "posix_spawn failed"};
  int status = 0;
  // Waits again when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit by signal gives -1, the same as a failed spawn.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path), read_file(err_path)};
}

// --encode reads text format on standard input and writes binary. EXPECT rather than ASSERT lets
// the caller go on with whatever was written.
std::string protoc_encode(std::string_view type, std::string_view text,
                          const std::filesystem::path& schema_dir) {
  const ProtocResult result = run_protoc(
      {"-I", schema_dir.string(), "--encode=" + std::string(type), "numerel.proto"}, text);
  EXPECT_EQ(result.exit_code, 0) << result.err << "\nfor: " << text;
  return result.out;
}

std::string protoc_decode(std::string_view type, std::string_view bytes,
                          const std::filesystem::path& schema_dir) {
  const ProtocResult result = run_protoc(
      {"-I", schema_dir.string(), "--decode=" + std::string(type), "numerel.proto"}, bytes);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// --decode_raw needs no schema, so no folder or file is passed, and fields print by number.
std::string protoc_decode_raw(std::string_view bytes) {
  const ProtocResult result = run_protoc({"--decode_raw"}, bytes);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// Each value is cast to char, so 0 to 255 give those bytes, and character literals such as 'm'
// work too.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

}  // namespace numerlib::testing
