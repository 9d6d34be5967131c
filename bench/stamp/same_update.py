#!/usr/bin/python3
"""Compares two stamped copies of one PDF byte for byte, apart from what changes on every run:
the random resource name of the stamp's font (and so the checksums of the stored streams that
name it), the file identifier and the dates. Exits 0 when they are the same.

    same_update.py A.pdf B.pdf
"""
import re
import sys
import zlib


def normal(data):
    data = re.sub(rb"NMV[a-z0-9]{10}", b"NMVxxxxxxxxxx", data)
    data = re.sub(rb"<[0-9a-f]{16}>", b"<id>", data)
    data = re.sub(rb"\(D:\d{14}[^)]*\)", b"(D:date)", data)
    out = bytearray(data)
    for found in re.finditer(rb"stream\n\x18\x19\x01", data):
        at = found.end()
        length = out[at] | out[at + 1] << 8
        start = at + 4
        checksum = zlib.adler32(bytes(out[start:start + length]))
        out[start + length:start + length + 4] = checksum.to_bytes(4, "big")
    return bytes(out)


def main():
    a, b = (normal(open(path, "rb").read()) for path in sys.argv[1:3])
    if a == b:
        print("same")
        return
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    sys.exit("differ at byte %d: %r / %r" % (at, a[at - 40:at + 40], b[at - 40:at + 40]))


if __name__ == "__main__":
    main()
