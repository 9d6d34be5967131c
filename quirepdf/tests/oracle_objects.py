#!/usr/bin/python3
"""Prints what qpdf reads from a PDF file (entries from qpdf --show-xref, objects through
pikepdf), one line per cross-reference entry, one per object and one for the trailer, in the
canonical form that the document oracle test compares with ours:

    entry N G offset X            entry N G compressed STREAM INDEX
    object N G <value>
    trailer of file <the newest section's trailer dictionary>

Values: null, true, false, numbers as qpdf keeps their text, /name and (string) with every byte
other than a letter, digit, "-", "." or "_" written as #xx, ref:N:G, [ ... ], << key value ... >>
with keys in bytewise order and null entries left out (PDF treats them as absent), and
"stream << ... >> data(...)" with the raw, still encoded stream data.

Run it with Debian's python3, which has pikepdf. Dictionary keys and names are taken from
qpdf's JSON, which carries their bytes unchanged; string bytes from pikepdf itself, because the
JSON shows text strings decoded.
"""
import json
import re
import subprocess
import sys
from decimal import Decimal

import pikepdf

SAFE = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._")
REF = re.compile(r"^(\d+) (\d+) R$")
TRAILING_POINT = re.compile(r"(?<=[\s\[:])(-?\d+)\.(?=\s*[,\]}])")
XREF_OFFSET = re.compile(r"^(\d+)/(\d+): uncompressed; offset = (\d+)$")
XREF_COMPRESSED = re.compile(r"^(\d+)/(\d+): compressed; stream = (\d+), index = (\d+)$")


class Number(str):
    """A number's text as qpdf wrote it into its JSON."""


def escaped(data):
    return "".join(chr(b) if b in SAFE else "#%02x" % b for b in data)


def raw_bytes(text):
    # qpdf writes name bytes into its JSON as they are, valid UTF-8 or not.
    return text.encode("utf-8", "surrogateescape")


def unescape_name(data):
    return re.sub(rb"#([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), data)


def name_text(json_text):
    if json_text.startswith("n:"):  # newer qpdf: a name in PDF syntax
        return "/" + escaped(unescape_name(raw_bytes(json_text[3:])))
    return "/" + escaped(raw_bytes(json_text[1:]))


def value_text(node, native):
    """`node` is qpdf's JSON for a value, `native` the pikepdf object at the same place."""
    if node is None:
        return "null"
    if node is True:
        return "true"
    if node is False:
        return "false"
    if isinstance(node, Number):
        return str(node)
    if isinstance(node, list):
        items = [value_text(item, native[i]) for i, item in enumerate(node)]
        return " ".join(["["] + items + ["]"])
    if isinstance(node, dict):
        return dictionary_text(node, native)
    if node.startswith(("u:", "b:")):
        return "(" + escaped(bytes(native)) + ")"
    ref = REF.match(node)
    if ref:
        return "ref:%s:%s" % ref.groups()
    if node.startswith(("/", "n:")):
        return name_text(node)
    raise ValueError("unexpected JSON value %r" % node)


def dictionary_text(node, native):
    entries = []
    for key in sorted(node, key=raw_bytes):
        if node[key] is None:
            continue
        entries.append(name_text(key))
        entries.append(value_text(node[key], native.get(raw_bytes(key))))
    return " ".join(["<<"] + entries + [">>"])


def qpdf_json(obj):
    text = obj.to_json(dereference=False, schema_version=2).decode("utf-8", "surrogateescape")
    # qpdf copies a real's text as it was read, so "1." reaches the JSON unchanged; give it the
    # digit that JSON needs. Strings may be touched too, but their bytes come from pikepdf.
    text = TRAILING_POINT.sub(r"\1.0", text)
    return json.loads(text, parse_int=Number, parse_float=Number)


def object_text(obj):
    # pikepdf hands out numbers, booleans and null as Python values.
    if obj is None:
        return "null"
    if isinstance(obj, bool):
        return "true" if obj else "false"
    if isinstance(obj, (int, Decimal)):
        return str(obj)
    if obj._type_name == "stream":
        dictionary = obj.stream_dict
        return "stream %s data(%s)" % (
            dictionary_text(qpdf_json(dictionary), dictionary), escaped(obj.read_raw_bytes()))
    return value_text(qpdf_json(obj), obj)


def xref_entries(path):
    shown = subprocess.run(["qpdf", "--show-xref", path], check=True, capture_output=True,
                           text=True).stdout
    for line in shown.splitlines():
        offset = XREF_OFFSET.match(line)
        if offset:
            number, generation, at = map(int, offset.groups())
            yield number, generation, "offset %d" % at
            continue
        compressed = XREF_COMPRESSED.match(line)
        if not compressed:
            raise ValueError("unexpected line of qpdf --show-xref: %r" % line)
        number, generation, stream, index = map(int, compressed.groups())
        yield number, generation, "compressed %d %d" % (stream, index)


def main(path):
    # By default pikepdf copies inherited page attributes into the pages on opening.
    pdf = pikepdf.open(path, inherit_page_attributes=False)
    print("trailer of file " + dictionary_text(qpdf_json(pdf.trailer), pdf.trailer))
    for number, generation, entry in xref_entries(path):
        print("entry %d %d %s" % (number, generation, entry))
        print("object %d %d %s" % (number, generation,
                                   object_text(pdf.get_object(number, generation))))


if __name__ == "__main__":
    main(sys.argv[1])
