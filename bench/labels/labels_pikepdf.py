#!/usr/bin/python3
"""Builds the same label pages with pikepdf: 80 labels a page (4 columns of 20 on US Letter),
each a clipped box with its number in Helvetica 9, and prints the time and peak memory.

    labels_pikepdf.py OUTPUT.pdf LABELS
"""
import json
import resource
import sys
import time

import pikepdf

COLUMNS, ROWS = 4, 20
LEFT, TOP, WIDTH, HEIGHT, PITCH = 20.16, 756, 126, 36, 148.32


def main():
    output, labels = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Name.WinAnsiEncoding, FirstChar=32, LastChar=255))
    per_page = COLUMNS * ROWS
    for first in range(0, labels, per_page):
        parts = []
        for n in range(first, min(first + per_page, labels)):
            row, column = divmod(n - first, COLUMNS)
            x, y = LEFT + column * PITCH, TOP - (row + 1) * HEIGHT
            parts.append("q %.2f %.2f %d %d re W n BT /F1 9 Tf %.2f %.2f Td (L%06d) Tj ET Q\n"
                         % (x, y, WIDTH, HEIGHT, x + 3, y + HEIGHT - 12, n + 1))
        page = pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
            Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
            Contents=pdf.make_stream("".join(parts).encode("ascii")))
        pdf.pages.append(pikepdf.Page(page))
    pdf.save(output, compress_streams=False)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": seconds, "peak_kib": peak}))


if __name__ == "__main__":
    main()
