#!/usr/bin/env bash
# Review images of label sheets: for each of the seven paper layouts, the first page of a full
# sheet, rendered by poppler, with the labels of the paper table drawn over it in red, to see at
# a glance that every text sits inside its label.
#   scripts/label_review.sh      writes build/label_review/paper<INDEX>.png
#   scripts/label_review.sh TEXT POINTS DISTANCE
#                                the same with that Bates text, point size and distance (points)
set -euo pipefail
if [ $# -ne 0 ] && [ $# -ne 3 ]; then
  echo "usage: $0 [TEXT POINTS DISTANCE]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan --target label_sheet_bench >/dev/null
out=build/label_review
mkdir -p "$out"
dpi=144

# Paper index, then its layout in points: top and left margin, row and column pitch, label
# width and height, rows and columns.
while read -r paper top left row_pitch column_pitch width height rows columns; do
  sheet="$out/paper$paper"
  ./build/asan/bench/label_sheet_bench "$sheet.pdf" $((rows * columns)) "$paper" ${1+"" "$@"} \
    >/dev/null
  pdftoppm -png -r "$dpi" -f 1 -l 1 -singlefile "$sheet.pdf" "$sheet"
  rectangles=$(awk -v s="$dpi" -v t="$top" -v l="$left" -v rp="$row_pitch" \
    -v cp="$column_pitch" -v w="$width" -v h="$height" -v rows="$rows" -v columns="$columns" '
    BEGIN {
      s /= 72
      for (r = 0; r < rows; ++r)
        for (c = 0; c < columns; ++c) {
          x = l + c * cp; y = t + r * rp
          printf "rectangle %.2f,%.2f %.2f,%.2f ", x * s, y * s, (x + w) * s, (y + h) * s
        }
    }')
  convert "$sheet.png" -fill none -stroke red -strokewidth 1 -draw "$rectangles" "$sheet.png"
  echo "$sheet.png"
done <<'PAPERS'
0 36 20.16 36 148.32 126 36 20 4
1 36 13.68 72 198 189.36 72 10 3
2 36 11.52 72 301.68 288 72 10 2
3 36 29.52 40.32 58.559999976 54 36 9 4
12 45.36 20.16 108 187.2 180 108 7 3
13 33.12 12.96 59.76 115.2 108 59.76 13 5
14 47.52 15.84 36 144 130.32 31.68 21 4
PAPERS
