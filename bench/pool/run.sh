#!/usr/bin/env bash
# Page counting of many small PDFs (default 300): through the engine pool with five engines,
# with one, and by sequential `numerengine count-pages` runs, in one run. Prints each way's
# time and its ratio to the five-engine pool's; all three must agree on every count. The engines
# run at the level the desktop gives them; NUMERENGINE_LOG=LEVEL runs them at another, and the
# output names it.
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
files=()
for ((i = 1; i <= count; i++)); do files+=("$work/doc$i.pdf"); done
./build/release/bench/pool_count_bench build/release/numerengine/numerengine "${files[@]}"
# The desktop's pool starts its engines at the level it gives them (warn); a level set in
# NUMERENGINE_LOG reaches the engines unchanged, and the output says so.
log_level_note() {
  if [[ -n ${NUMERENGINE_LOG+set} ]]; then
    echo "engines' log: NUMERENGINE_LOG=$NUMERENGINE_LOG, set for this run"
  else
    echo "engines' log: as the desktop starts them (warn)"
  fi
}
log_level_note
echo "cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
