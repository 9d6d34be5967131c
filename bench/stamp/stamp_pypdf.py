#!/usr/bin/python3
"""Stamps every page as the engine does (the page's content in q/Q, then its Bates number at
the bottom right in Helvetica) with pypdf's object layer, writes the result, and prints one JSON
line: the seconds from opening to the written file, and the process's peak memory.

    stamp_pypdf.py IN OUT
"""
import json
import resource
import sys
import time

from pypdf import PdfReader, PdfWriter
from pypdf.generic import (ArrayObject, DecodedStreamObject, DictionaryObject, NameObject)


def stream(writer, data):
    content = DecodedStreamObject()
    content.set_data(data)
    return writer._add_object(content)


def main():
    start = time.perf_counter()
    reader = PdfReader(sys.argv[1])
    writer = PdfWriter()
    font = writer._add_object(DictionaryObject({
        NameObject("/Type"): NameObject("/Font"),
        NameObject("/Subtype"): NameObject("/Type1"),
        NameObject("/BaseFont"): NameObject("/Helvetica"),
    }))
    front = stream(writer, b"q\n")
    for number, source in enumerate(reader.pages, 1):
        page = writer.add_page(source)
        resources = page.setdefault(NameObject("/Resources"), DictionaryObject()).get_object()
        fonts = resources.setdefault(NameObject("/Font"), DictionaryObject()).get_object()
        fonts[NameObject("/NMV1")] = font
        contents = page.get("/Contents")
        if contents is None:
            parts = []
        elif isinstance(contents.get_object(), ArrayObject):
            parts = list(contents.get_object())
        else:
            parts = [contents]
        back = stream(writer, b"\nQ q 0 g BT /NMV1 12 Tf 500 20 Td (ACME%06d) Tj ET Q\n" % number)
        page[NameObject("/Contents")] = ArrayObject([front] + parts + [back])
    with open(sys.argv[2], "wb") as out:
        writer.write(out)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": seconds, "peak_kib": peak}))


if __name__ == "__main__":
    main()
