#!/usr/bin/python3
"""Writes the stamping benchmark's inputs, all valid PDF files made from scratch:

    make_fixtures.py text OUT PAGES          pages of text: each page a compressed content
                                             stream of 40 lines, one shared font
    make_fixtures.py scans OUT PAGES JPEG    scanned pages: each page draws an image object of
                                             its own holding the JPEG's bytes
    make_fixtures.py stamp OUT               one page with one stamp, for qpdf --overlay
    make_fixtures.py tree OUT PAGES FANOUT   many small pages that share one content stream and
                                             one font, below a page tree whose nodes each hold
                                             FANOUT kids (0: one flat /Kids array); the nodes
                                             follow the pages, as writers that stream pages
                                             out lay them down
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


def tree(out, pages, fanout):
    pdf = PdfFile(out)
    pdf.obj(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    content = b"BT /F1 24 Tf 72 700 Td (A page of many) Tj ET"
    pdf.obj(4, b"<< /Length %d >>" % len(content), content)
    first_page = 5
    # The nodes of each level, bottom up: (object number, kids, page count).
    level = [(first_page + i, None, 1) for i in range(pages)]
    next_number = first_page + pages
    levels = []
    while fanout > 0 and len(level) > fanout:
        parents = []
        for at in range(0, len(level), fanout):
            kids = level[at:at + fanout]
            parents.append((next_number, kids, sum(k[2] for k in kids)))
            next_number += 1
        levels.append(parents)
        level = parents
    parent_of = {}
    for node in [(2, level, pages)] + [n for lv in levels for n in lv]:
        for kid in node[1]:
            parent_of[kid[0]] = node[0]
    for i in range(pages):
        number = first_page + i
        pdf.obj(number, b"<< /Type /Page /Parent %d 0 R /Resources << /Font << /F1 3 0 R >> >> "
                        b"/Contents 4 0 R >>" % parent_of[number])
    for lv in levels:
        for number, kids, count in lv:
            pdf.obj(number, b"<< /Type /Pages /Parent %d 0 R /Count %d /Kids [%s] >>"
                    % (parent_of[number], count, b" ".join(b"%d 0 R" % k[0] for k in kids)))
    pdf.obj(2, b"<< /Type /Pages /Count %d /Kids [%s] /MediaBox [0 0 612 792] >>"
            % (pages, b" ".join(b"%d 0 R" % k[0] for k in level)))
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.close()


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "text":
        text(sys.argv[2], int(sys.argv[3]))
    elif kind == "scans":
        scans(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif kind == "stamp":
        stamp(sys.argv[2])
    elif kind == "tree":
        tree(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
