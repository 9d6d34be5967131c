#!/usr/bin/env bash
# Stamping every page of large PDF files: the engine against pikepdf, pypdf and qpdf --overlay,
# in one run. See README.md.
#   bench/stamp/run.sh [TEXT_PAGES] [SCAN_PAGES] [RUNS]     (defaults: 2000, 600, 5)
#   BASELINE=REV bench/stamp/run.sh                          (adds the engine of git revision REV)
set -euo pipefail
cd "$(dirname "$0")/../.."
text_pages=${1:-2000}
scan_pages=${2:-600}
runs=${3:-5}

source bench/stamp/engine_build.sh
text=$work/text-$text_pages.pdf
[[ -f $text ]] || fixture text "$text" "$text_pages"
if [[ ! -f $work/scan.jpg ]]; then
  # One A4 page at 200 dpi of grey noise, about 300 KB as a scanned page of text: JPEG cannot
  # compress noise away, as with real scans.
  convert -size 1654x2339 xc:gray60 -attenuate 0.15 +noise Gaussian -colorspace Gray \
    -quality 85 "$work/scan.jpg"
  convert -size 60x85 xc:gray60 -colorspace Gray -quality 85 "$work/tiny.jpg"
fi
scans=$work/scans-$scan_pages.pdf
[[ -f $scans ]] || fixture scans "$scans" "$scan_pages" "$work/scan.jpg"
# The same pages with tiny images: the engine's memory must not depend on the images.
tiny=$work/tiny-scans-$scan_pages.pdf
[[ -f $tiny ]] || fixture scans "$tiny" "$scan_pages" "$work/tiny.jpg"

/usr/bin/python3 bench/stamp/compare.py "$engine" "$work/proto" "$work" "$work/stamp.pdf" \
  "$runs" "$text" "$scans" "$tiny"
