#!/usr/bin/env bash
# Page counting on a large PDF (thousands of pages, hundreds of MB): the engine against
# `qpdf --show-npages` and `pdfinfo`, in one run.
#   bench/count_pages.sh [PAGES] [RUNS]          (defaults: 4000 pages, 21 rounds)
#   BASELINE_ENGINE=PATH bench/count_pages.sh    (adds the engine at PATH, at level warn)
# The engine reads only the cross-reference data and the page tree's root, so it should be the
# fastest; the ratios are each tool's time over the engine's at level warn, as the desktop starts
# it. The engine also runs at its default level, trace, as a user gets it from the command line.
# The tools take turns, one run of each per round (bench/count_pages_rounds.py), so that a
# machine busy with other work slows them alike; the figures are medians over the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-4000}
runs=${2:-21}

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target numerengine >/dev/null
engine=build/release/numerengine/numerengine

pdf=build/bench/large-$pages.pdf
mkdir -p build/bench
if [[ ! -f $pdf ]]; then
  echo "Writing $pdf ..."
  /usr/bin/python3 bench/make_large_pdf.py "$pdf.part" "$pages"
  mv "$pdf.part" "$pdf"
fi
echo "$pdf: $(du -m "$pdf" | cut -f1) MB, $pages pages"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

/usr/bin/python3 bench/count_pages_rounds.py "$pdf" "$pages" "$runs" "$engine" \
  ${BASELINE_ENGINE:+"$BASELINE_ENGINE"}
[[ -z ${BASELINE_ENGINE:-} ]] || echo "baseline engine: $BASELINE_ENGINE"
echo "warn: NUMERENGINE_LOG=warn, as the desktop starts its engines; trace: NUMERENGINE_LOG unset"
echo "medians of $runs rounds; cores: $(nproc); load before: $load_before," \
  "after: $(cut -d' ' -f1-3 /proc/loadavg)"
