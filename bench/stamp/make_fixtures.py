#!/usr/bin/python3
"""Writes the stamping benchmark's inputs, all valid PDF files made from scratch:

    make_fixtures.py text OUT PAGES          pages of text: each page a compressed content
                                             stream of 40 lines, one shared font
    make_fixtures.py scans OUT PAGES JPEG    scanned pages: each page draws an image object of
                                             its own holding the JPEG's bytes
    make_fixtures.py stamp OUT               one page with one stamp, for qpdf --overlay
"""
import struct
import sys
import zlib


class PdfFile:
    """Objects written one after the other, then a classic cross-reference table."""

    def __init__(self, path):
        self.out = open(path, "wb")
        self.offsets = {}
        self.out.write(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")

    def obj(self, number, body, stream=None):
        self.offsets[number] = self.out.tell()
        self.out.write(b"%d 0 obj\n" % number + body)
        if stream is not None:
            self.out.write(b"\nstream\n")
            self.out.write(stream)
            self.out.write(b"\nendstream")
        self.out.write(b"\nendobj\n")

    def close(self, root=1):
        size = max(self.offsets) + 1
        xref = self.out.tell()
        self.out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for number in range(1, size):
            self.out.write(b"%010d 00000 n \n" % self.offsets[number])
        self.out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                       % (size, root, xref))
        self.out.close()


def page_tree(pdf, first_page, pages, per_page):
    kids = b" ".join(b"%d 0 R" % (first_page + per_page * i) for i in range(pages))
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.obj(2, b"<< /Type /Pages /Count %d /Kids [%s] /MediaBox [0 0 612 792] >>"
            % (pages, kids))


def text(out, pages):
    pdf = PdfFile(out)
    page_tree(pdf, 4, pages, 2)
    pdf.obj(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    for i in range(pages):
        lines = b"".join(b"(Line %d of page %d: the quick brown fox jumps over the lazy dog.) '\n"
                         % (line, i + 1) for line in range(40))
        content = zlib.compress(b"BT /F1 11 Tf 14 TL 60 740 Td\n" + lines + b"ET")
        page = 4 + 2 * i
        pdf.obj(page, b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                      b"/Contents %d 0 R >>" % (page + 1))
        pdf.obj(page + 1, b"<< /Filter /FlateDecode /Length %d >>" % len(content), content)
    pdf.close()


def jpeg_size(data):
    """Width and height from the first start-of-frame marker."""
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    raise ValueError("no frame header in the JPEG")


def scans(out, pages, jpeg_path):
    data = open(jpeg_path, "rb").read()
    width, height = jpeg_size(data)
    pdf = PdfFile(out)
    page_tree(pdf, 3, pages, 3)
    content = b"q 612 0 0 792 0 0 cm /Scan Do Q"
    for i in range(pages):
        page = 3 + 3 * i
        pdf.obj(page, b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Scan %d 0 R >> >> "
                      b"/Contents %d 0 R >>" % (page + 1, page + 2))
        pdf.obj(page + 1, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                          b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode "
                          b"/Length %d >>" % (width, height, len(data)), data)
        pdf.obj(page + 2, b"<< /Length %d >>" % len(content), content)
    pdf.close()


def stamp(out):
    pdf = PdfFile(out)
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>")
    pdf.obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
               b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>")
    pdf.obj(4, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    content = b"0 g BT /F1 12 Tf 500 20 Td (ACME000000) Tj ET"
    pdf.obj(5, b"<< /Length %d >>" % len(content), content)
    pdf.close()


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "text":
        text(sys.argv[2], int(sys.argv[3]))
    elif kind == "scans":
        scans(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif kind == "stamp":
        stamp(sys.argv[2])
    else:
        sys.exit(__doc__)
