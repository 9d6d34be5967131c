#!/usr/bin/env bash
# Stamping scans: the engine, as the desktop drives it, against ImageMagick's own one-line
# annotate and a Pillow script, in one run; and the engine on 1,000 small pages against 100.
# See README.md.
#   bench/images/run.sh [PAGES] [RUNS]     (defaults: 10 pages a scan, 3 rounds)
#   BASELINE=REV bench/images/run.sh        (adds the engine of git revision REV)
set -euo pipefail
cd "$(dirname "$0")/../.."
pages=${1:-10}
runs=${2:-3}

source bench/stamp/engine_build.sh
proto=$work/proto
images=$PWD/build/bench/images
mkdir -p "$images"
scan() {  # KIND NAME PAGES: made once, kept in the build folder
  [[ -f $images/$2 ]] || /usr/bin/python3 bench/images/make_images.py "$1" "$images/$2" "$3"
}
scan g4-legal-300 "g4-legal-300-$pages.tif" "$pages"
scan lzw-letter-200 "lzw-letter-200-$pages.tif" "$pages"
colour_pages=$((pages / 2 > 0 ? pages / 2 : 1))  # ten times the bytes a page
scan jpeg-in-tiff-letter-300 "jpeg-in-tiff-letter-300-$colour_pages.tif" "$colour_pages"
scan jpeg-letter-300 "jpeg-letter-300.jpg" 1
scan small small-100.tif 100
scan small small-1000.tif 1000

/usr/bin/python3 bench/images/compare.py "$engine" "$proto" "$runs" \
  "$images/small-100.tif" "$images/small-1000.tif" \
  "$images/g4-legal-300-$pages.tif" "$images/lzw-letter-200-$pages.tif" \
  "$images/jpeg-in-tiff-letter-300-$colour_pages.tif" "$images/jpeg-letter-300.jpg"
