#!/usr/bin/env bash
# One stamp run over a generated list of PDFs and JPEGs (default 300 documents) through the
# engine pool with five engines and with one: documents per second, their ratio and the cores.
#   bench/runs/run.sh [DOCUMENTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-300}

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target numerengine stamp_run_bench >/dev/null
work=$PWD/build/bench/runs
mkdir -p "$work/sources"
files=()
for ((i = 1; i <= count; i++)); do
  if ((i % 5 == 0)); then
    file=$work/sources/photo$i.jpg
    [[ -f $file ]] || convert -size 1200x900 plasma:fractal "$file"
  else
    file=$work/sources/doc$i.pdf
    [[ -f $file ]] || /usr/bin/python3 bench/make_large_pdf.py "$file" $((i % 20 + 1)) 8
  fi
  files+=("$file")
done

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
export NUMERENGINE_LOG=error
QT_QPA_PLATFORM=offscreen ./build/release/bench/stamp_run_bench \
  build/release/numerengine/numerengine "$work/stamped" "${files[@]}"
