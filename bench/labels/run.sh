#!/usr/bin/env bash
# A label sheet of many labels (default 200,000 on the 80-label paper: 2,500 pages): the
# desktop's writer against a pikepdf script building the same pages, in one run. Prints each
# one's time, its ratio to ours and its peak memory; both files must pass qpdf --check.
#   bench/labels/run.sh [LABELS]
set -euo pipefail
cd "$(dirname "$0")/../.."
labels=${1:-200000}

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target label_sheet_bench >/dev/null
work=$PWD/build/bench/labels
mkdir -p "$work"

ours=$(./build/release/bench/label_sheet_bench "$work/ours.pdf" "$labels")
theirs=$(/usr/bin/python3 bench/labels/labels_pikepdf.py "$work/pikepdf.pdf" "$labels")
for file in ours pikepdf; do
  qpdf --check "$work/$file.pdf" >/dev/null || { echo "$file.pdf fails qpdf --check"; exit 1; }
done

/usr/bin/python3 - "$labels" "$ours" "$theirs" "$(qpdf --show-npages "$work/ours.pdf")" <<'PY'
import json, sys
labels, ours, theirs, pages = int(sys.argv[1]), json.loads(sys.argv[2]), json.loads(sys.argv[3]), sys.argv[4]
print("%d labels, %s pages" % (labels, pages))
print("%-12s %10s %8s %10s" % ("tool", "seconds", "ratio", "peak MB"))
for name, run in (("numdesk", ours), ("pikepdf", theirs)):
    print("%-12s %10.3f %8.2f %10.1f" % (name, run["seconds"], run["seconds"] / ours["seconds"],
                                         run["peak_kib"] / 1024))
PY
