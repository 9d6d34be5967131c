#!/usr/bin/env bash
# Stamping documents of many small pages: time, the engine's own peak memory and the bytes it
# read, at two sizes, so that growth shows. See README.md.
#   bench/stamp/large.sh [SMALL_PAGES] [LARGE_PAGES] [RUNS]   (defaults: 100000 1000000 1)
#   PEERS=0 bench/stamp/large.sh                               (the engines alone)
#   BASELINE=REV bench/stamp/large.sh                          (adds the engine of revision REV)
set -euo pipefail
cd "$(dirname "$0")/../.."
small_pages=${1:-100000}
large_pages=${2:-1000000}
runs=${3:-1}

source bench/stamp/engine_build.sh
for pages in "$small_pages" "$large_pages"; do
  tree=$work/tree-$pages.pdf
  [[ -f $tree ]] || fixture tree "$tree" "$pages" 10
done
/usr/bin/python3 bench/stamp/large.py "$engine" "$work/proto" "$work" "$work/stamp.pdf" "$runs" \
  "$work/tree-$small_pages.pdf" "$work/tree-$large_pages.pdf"
