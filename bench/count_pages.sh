#!/usr/bin/env bash
# Page counting on a large PDF (thousands of pages, hundreds of MB): the engine against
# `qpdf --show-npages` and `pdfinfo`, in one run, each the median of several runs.
#   bench/count_pages.sh [PAGES] [RUNS]     (defaults: 4000 pages, 5 runs)
# The engine reads only the cross-reference data and the page tree's root, so it should be the
# fastest; the ratios are each tool's time over the engine's at level warn, as the desktop starts
# it. The engine also runs at its default level, trace, as a user gets it from the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-4000}
runs=${2:-5}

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

# Median wall time in milliseconds of `runs` runs; the output must be the page count.
median_ms() {
  local times=() start end out
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    out=$("$@" 2>/dev/null)
    end=$(date +%s%N)
    grep -q "$pages" <<<"$out" || { echo "unexpected output of $1: $out" >&2; exit 1; }
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" | awk '{ printf "%.1f", $1 / 1000 }'
}

pdfinfo_pages() { pdfinfo "$1" | grep '^Pages:'; }

engine_ms=$(NUMERENGINE_LOG=warn median_ms "$engine" count-pages "$pdf")
engine_trace_ms=$(median_ms env -u NUMERENGINE_LOG "$engine" count-pages "$pdf")
qpdf_ms=$(median_ms qpdf --show-npages "$pdf")
pdfinfo_ms=$(median_ms pdfinfo_pages "$pdf")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
printf '%-40s %10s %8s\n' tool "ms" "ratio"
printf '%-40s %10s %8s\n' "numerengine count-pages (warn)" "$engine_ms" "1.0"
printf '%-40s %10s %8s\n' "numerengine count-pages (trace, default)" "$engine_trace_ms" "$(ratio "$engine_trace_ms" "$engine_ms")"
printf '%-40s %10s %8s\n' "qpdf --show-npages" "$qpdf_ms" "$(ratio "$qpdf_ms" "$engine_ms")"
printf '%-40s %10s %8s\n' "pdfinfo" "$pdfinfo_ms" "$(ratio "$pdfinfo_ms" "$engine_ms")"
echo "warn: NUMERENGINE_LOG=warn, as the desktop starts its engines; trace: NUMERENGINE_LOG unset"
echo "medians of $runs runs; cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
