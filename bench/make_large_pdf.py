#!/usr/bin/python3
"""Writes a large, valid PDF for the page-count benchmark: every page draws an image of its
own (random grey pixels, stored uncompressed), so the file is big and nothing is shared.

    make_large_pdf.py OUT PAGES [IMAGE_SIDE]
"""
import os
import sys


def main() -> None:
    out, pages = sys.argv[1], int(sys.argv[2])
    side = int(sys.argv[3]) if len(sys.argv) > 3 else 320
    offsets = {}
    with open(out, "wb") as pdf:
        def obj(number: int, body: bytes) -> None:
            offsets[number] = pdf.tell()
            pdf.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

        pdf.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        first_page = 3
        kids = b" ".join(b"%d 0 R" % (first_page + 3 * i) for i in range(pages))
        obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        obj(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, kids))
        content = b"q 400 0 0 400 100 200 cm /Im Do Q"
        for i in range(pages):
            page = first_page + 3 * i
            obj(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      b"/Resources << /XObject << /Im %d 0 R >> >> /Contents %d 0 R >>"
                % (page + 1, page + 2))
            pixels = os.urandom(side * side)
            obj(page + 1, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                          b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Length %d >>\nstream\n"
                % (side, side, len(pixels)) + pixels + b"\nendstream")
            obj(page + 2, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        size = first_page + 3 * pages
        xref = pdf.tell()
        pdf.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for number in range(1, size):
            pdf.write(b"%010d 00000 n \n" % offsets[number])
        pdf.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


if __name__ == "__main__":
    main()
