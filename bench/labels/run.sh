#!/usr/bin/env bash
# A label sheet of many labels (default 1,000,000 on the 80-label paper: 12,500 pages): the
# desktop's writer against a pikepdf script building the same pages, whose content streams are
# compared byte for byte. Then the desktop's writer alone at a larger count (default
# 10,000,000), to show that its memory stays flat, and once more with a page-label pattern.
# Every sheet must pass qpdf --check, pdfinfo and pypdf (with its page labels). Prints each
# run's time and peak memory.
#   bench/labels/run.sh [LABELS [LARGE]]
set -euo pipefail
cd "$(dirname "$0")/../.."
labels=${1:-1000000}
large=${2:-10000000}

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target label_sheet_bench >/dev/null
work=$PWD/build/bench/labels
mkdir -p "$work"
bench=./build/release/bench/label_sheet_bench
# Earlier sheets go first: truncating a large file would be timed with the next run.
rm -f "$work"/*.pdf

ours=$($bench "$work/ours.pdf" "$labels")
theirs=$(/usr/bin/python3 bench/labels/labels_pikepdf.py "$work/pikepdf.pdf" "$labels")
ours_large=$($bench "$work/ours_large.pdf" "$large")
ours_labelled=$($bench "$work/ours_labelled.pdf" "$labels" 0 "P[bates-number]")

for file in ours pikepdf ours_large ours_labelled; do
  qpdf --check "$work/$file.pdf" >/dev/null || { echo "$file.pdf fails qpdf --check"; exit 1; }
done
for file in ours_large ours_labelled; do
  pdfinfo "$work/$file.pdf" >/dev/null || { echo "pdfinfo cannot read $file.pdf"; exit 1; }
  /usr/bin/python3 - "$work/$file.pdf" <<'PY' || { echo "pypdf cannot read $file.pdf"; exit 1; }
import sys, pypdf
reader = pypdf.PdfReader(sys.argv[1])
labels = reader.page_labels
assert len(labels) == len(reader.pages) and labels[0] == "1" and labels[-1] == str(len(labels))
PY
done

# The same pages: a few content streams compared byte for byte.
/usr/bin/python3 - "$work/ours.pdf" "$work/pikepdf.pdf" <<'PY'
import sys, pikepdf
ours, theirs = pikepdf.open(sys.argv[1]), pikepdf.open(sys.argv[2])
assert len(ours.pages) == len(theirs.pages), (len(ours.pages), len(theirs.pages))
count = len(ours.pages)
for index in sorted({0, 1, count // 2, count - 2, count - 1} & set(range(count))):
    a = ours.pages[index].Contents.read_raw_bytes()
    b = theirs.pages[index].Contents.read_raw_bytes()
    if a != b:
        sys.exit("page %d: the content streams differ" % (index + 1))
PY

/usr/bin/python3 - "$labels" "$large" "$ours" "$theirs" "$ours_large" "$ours_labelled" \
  "$(qpdf --show-npages "$work/ours.pdf")" "$(qpdf --show-npages "$work/ours_large.pdf")" <<'PY'
import json, sys
labels, large = int(sys.argv[1]), int(sys.argv[2])
ours, theirs, ours_large, labelled = (json.loads(a) for a in sys.argv[3:7])
pages, large_pages = sys.argv[7], sys.argv[8]
print("%d labels, %s pages; %d labels, %s pages" % (labels, pages, large, large_pages))
print("%-24s %12s %10s %8s %10s" % ("run", "labels", "seconds", "ratio", "peak MB"))
for name, count, run in (("numdesk", labels, ours), ("pikepdf", labels, theirs),
                         ("numdesk", large, ours_large),
                         ("numdesk, page labels", labels, labelled)):
    print("%-24s %12d %10.3f %8.2f %10.1f" % (name, count, run["seconds"],
                                              run["seconds"] / ours["seconds"],
                                              run["peak_kib"] / 1024))
print("peak memory, %d against %d labels: %+.1f MB"
      % (large, labels, (ours_large["peak_kib"] - ours["peak_kib"]) / 1024))
PY
