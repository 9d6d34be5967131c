#pragma once
// What the processor offers beyond what the build assumes (plain x86-64), asked once.

namespace quirepdf {

#if defined(__x86_64__)
inline bool has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#else
inline bool has_avx2() { return false; }
#endif

}  // namespace quirepdf
