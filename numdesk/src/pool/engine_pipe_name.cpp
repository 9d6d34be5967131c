/*
 * Names each engine socket either by prefix within the private runtime folder or by full path
 * within a fallback folder. The fallback folder is a function-local static, so it is made on the
 * first call that needs it, guarded by a mutex, and removed with its contents when the program
 * exits.
 */
#include "pool/engine_pipe_name.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/io_error_user_text.hpp"
#include "platform/log.hpp"
#include "platform/pipe_name.hpp"

namespace numdesk {
namespace {

constexpr const char* kTarget = "numdesk::pool";

std::filesystem::path TemporaryFolder() {
  const char* named = std::getenv("TMPDIR");
  // A TMPDIR that is unset or relative is ignored in favour of /tmp.
  return named != nullptr && named[0] == '/' ? std::filesystem::path(named) : "/tmp";
}

// The desktop's own socket folder: made on first need (and again when it has gone), removed
// with everything in it when the process ends.
class FallbackFolder {
 public:
  ~FallbackFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path Get(const std::string& why) {
    std::lock_guard lock(mutex_);
    // The folder is checked again on each call, so one that has gone or changed is replaced by a
    // new one.
    if (!path_.empty() && platform::check_private_folder(path_)) return path_;
    std::string pattern = (TemporaryFolder() / "numerel-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error(fmt::format(
          "{}; no private folder could be made in {} either: {}", why, TemporaryFolder().string(),
          platform::user_text(platform::IoError::last_os_error())));
    path_ = pattern;
    // The warning is logged each time a new fallback folder is made, including after an earlier
    // one was lost.
    LOG_WARN(kTarget, "{}; the engines' sockets are in {} instead", why, path_.string());
    return path_;
  }

 private:
  std::mutex mutex_;
  std::filesystem::path path_;
};

}  // namespace

std::string EnginePipeName(const std::string& name) {
  const auto runtime = platform::private_runtime_folder();
  // A usable runtime folder needs only the prefix and the name. The fallback is never touched in
  // that case.
  if (runtime) return std::string(platform::kPipeNamePrefix) + name;
  static FallbackFolder fallback;
  // The runtime folder's error text becomes the reason given in the warning, or in the exception
  // if mkdtemp fails too.
  return (fallback.Get(platform::user_text(runtime.error())) / name).string();
}

}  // namespace numdesk
