#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
#   scripts/fuzz.sh 3600    a long run by hand; crashing inputs go to build/fuzz/findings/
# A target <component>/fuzz/<name>_fuzzer.cpp builds as fuzz_<name>; its seed inputs live in
# <component>/fuzz/corpus/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
# The targets' scratch files go to a folder of this run's own, removed when it ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
while IFS= read -r target; do
  name=$(basename "$target")
  component=$(basename "$(dirname "$target")")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$component/fuzz/corpus/${name#fuzz_}"
  if [[ -d "$seeds" ]]; then cp -n "$seeds"/* "$corpus"/; fi
  echo "== $name for ${seconds}s"
  TMPDIR="$scratch" "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/findings/ "$corpus"
done < <(find build/fuzz -mindepth 2 -maxdepth 2 -type f -executable -name 'fuzz_*' | sort)
