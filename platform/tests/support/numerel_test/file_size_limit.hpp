#pragma once
// Test support: lowers this process's file size limit for a while. Processes started meanwhile
// inherit it, and the system kills one that writes past it (SIGXFSZ) in the middle of that
// write: a writer dying half way, at a known point.
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace numerel_test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
    const rlimit lowered{bytes, before_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~ScopedFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit before_{};
};

}  // namespace numerel_test
