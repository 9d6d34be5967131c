#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, runs the desktop's threaded tests again under ThreadSanitizer, then runs each fuzz
# target for a short, bounded time.
#   FUZZ_SECONDS=N ./test.sh   changes the fuzzing time per target (0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The three builds compile much the same sources again; a compiler cache keyed on paths relative
# to this clone serves them, and the next run in any other clone, from what was compiled before.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  # Debug information names the folder it was built in; leaving it out of the key is what lets
  # a clone elsewhere hit.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
symbolizer=$(command -v llvm-symbolizer-16 || true)
[[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
# The desktop's threaded parts once more, under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

fuzz_seconds=${FUZZ_SECONDS:-20}
if ((fuzz_seconds > 0)); then
  ./scripts/fuzz.sh "$fuzz_seconds"
fi
