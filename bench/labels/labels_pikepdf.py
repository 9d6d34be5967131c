#!/usr/bin/python3
"""Builds the pages of bench/labels/label_sheet_bench.cpp with pikepdf: 80 labels a page
(4 columns of 20 on US Letter), each a clipped box with its number in Helvetica 9, below the
same hint line; the content streams are byte for byte those of the desktop's writer. Prints
the time and peak memory as one line of JSON.

    labels_pikepdf.py OUTPUT.pdf LABELS
"""
import json
import resource
import sys
import time

import pikepdf

COLUMNS, ROWS = 4, 20
LEFT, TOP, WIDTH, HEIGHT, PITCH, MARGIN, SIZE = 20.16, 36, 126, 36, 148.32, 3, 9
PAGE_WIDTH, PAGE_HEIGHT = 612, 792
# The hint line at the foot of each page, centred at 8 points with Helvetica's kerning.
HINT = (b"\nq\n0 g 0 G\n0 0 612 792 re W n\n1 0 0 1 139.572 1 cm\nBT\n/BatesFont1 8 Tf\n8 TL\n"
        b"[ (Labels not lining up?  Be sure to set \"P) 40 (age Scaling\" to \"None\" in Adobe "
        b"Acrobat's Pr) -15 (int Dialog.) ] TJ T*\nET\nQ\n")


def real(value):
    """A number as the desktop's writer prints it: at most six decimals, no trailing zeros."""
    text = "%.6f" % value
    return text.rstrip("0").rstrip(".")


def label(n, row, column):
    x = LEFT + column * PITCH
    y = PAGE_HEIGHT - TOP - HEIGHT - row * HEIGHT
    return ("\nq\n0 g 0 G\n%s %s %s %s re W n\n1 0 0 1 %s %s cm\nBT\n/BatesFont1 9 Tf\n9 TL\n"
            "[ (L%06d) ] TJ T*\nET\nQ\n"
            % (real(x), real(y), real(WIDTH), real(HEIGHT), real(x + MARGIN),
               real(y + HEIGHT - MARGIN - SIZE), n)).encode("ascii")


def main():
    output, labels = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Name.WinAnsiEncoding, FirstChar=32, LastChar=255))
    media_box = pdf.make_indirect(pikepdf.Array([0, 0, PAGE_WIDTH, PAGE_HEIGHT]))
    per_page = COLUMNS * ROWS
    for first in range(0, labels, per_page):
        parts = [HINT]
        for n in range(first, min(first + per_page, labels)):
            row, column = divmod(n - first, COLUMNS)
            parts.append(label(n + 1, row, column))
        page = pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=media_box,
            Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(BatesFont1=font)),
            Contents=pdf.make_stream(b"".join(parts)))
        pdf.pages.append(pikepdf.Page(page))
    pdf.save(output, compress_streams=False)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": seconds, "peak_kib": peak}))


if __name__ == "__main__":
    main()
