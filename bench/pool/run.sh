#!/usr/bin/env bash
# Page counting of many small PDFs (default 300): through the engine pool with five engines,
# with one, and by sequential `numerengine count-pages` runs, in one run. Prints each way's
# time and its ratio to the five-engine pool's; all three must agree on every count.
#   bench/pool/run.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-300}

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target numerengine pool_count_bench >/dev/null
work=$PWD/build/bench/pool
mkdir -p "$work"
for ((i = 1; i <= count; i++)); do
  file=$work/doc$i.pdf
  [[ -f $file ]] || /usr/bin/python3 bench/make_large_pdf.py "$file" $((i % 40 + 1)) 8
done

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
export NUMERENGINE_LOG=error
files=()
for ((i = 1; i <= count; i++)); do files+=("$work/doc$i.pdf"); done
./build/release/bench/pool_count_bench build/release/numerengine/numerengine "${files[@]}"
