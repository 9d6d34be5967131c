#pragma once
// Test support: writes that fail the way a user's would. Tests run as root, whom no file mode
// stops: ScopedFileModesApply takes the calling thread's right to pass over file modes for a
// while, so a read-only file or folder refuses it as it refuses its owner. ScopedFullDisk makes
// every write that would grow a file of this process fail (EFBIG from the file size limit,
// with the signal that would kill the writer ignored), as a full disk makes it fail.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace numdesk_test {

class ScopedFileModesApply {
 public:
  ScopedFileModesApply() {
    if (!Get(before_)) return;
    __user_cap_data_struct lowered[2] = {before_[0], before_[1]};
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[capability / 32].effective &= ~(1u << (capability % 32));
    changed_ = Set(lowered);
    EXPECT_TRUE(changed_ || ::geteuid() != 0);
  }
  ~ScopedFileModesApply() {
    if (changed_) Set(before_);
  }
  ScopedFileModesApply(const ScopedFileModesApply&) = delete;
  ScopedFileModesApply& operator=(const ScopedFileModesApply&) = delete;

 private:
  static bool Get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool Set(const __user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct before_[2]{};
  bool changed_ = false;
};

class ScopedFullDisk {
 public:
  ScopedFullDisk() {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit_before_), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &signal_before_), 0);
    const rlimit full{0, limit_before_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  }
  ~ScopedFullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &limit_before_);
    ::sigaction(SIGXFSZ, &signal_before_, nullptr);
  }
  ScopedFullDisk(const ScopedFullDisk&) = delete;
  ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

 private:
  rlimit limit_before_{};
  struct sigaction signal_before_ {};
};

// Writes that fail as on a full disk, or else as where file modes refuse them.
class ScopedFailingWrites {
 public:
  explicit ScopedFailingWrites(bool full_disk) {
    if (full_disk)
      full_.emplace();
    else
      modes_.emplace();
  }

 private:
  std::optional<ScopedFileModesApply> modes_;
  std::optional<ScopedFullDisk> full_;
};

}  // namespace numdesk_test
