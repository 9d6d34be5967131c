#!/usr/bin/python3
"""Stamps every page as the engine does (the page's content in q/Q, then its Bates number at
the bottom right in Helvetica) with pikepdf, writes the result, and prints one JSON line: the
seconds from opening to the written file, and the process's peak memory.

    stamp_pikepdf.py IN OUT
"""
import json
import resource
import sys
import time

import pikepdf


def main():
    start = time.perf_counter()
    pdf = pikepdf.open(sys.argv[1])
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))
    for number, page in enumerate(pdf.pages, 1):
        name = page.add_resource(font, pikepdf.Name.Font, prefix="NMV")
        text = b"\nQ q 0 g BT %s 12 Tf 500 20 Td (ACME%06d) Tj ET Q\n" % (
            str(name).encode(), number)
        page.contents_add(pikepdf.Stream(pdf, b"q\n"), prepend=True)
        page.contents_add(pikepdf.Stream(pdf, text), prepend=False)
    pdf.save(sys.argv[2])
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": seconds, "peak_kib": peak}))


if __name__ == "__main__":
    main()
