#!/usr/bin/python3
"""Prints what pikepdf reads at key paths from a PDF's trailer, one line per path, in the
canonical form of oracle_objects.py (which the save oracle test compares with ours):

    save_oracle_values.py FILE /Info/Title /Root/Pages/Kids/0/Contents/#data ...

A key of digits indexes an array; "#data" stands for the raw (still encoded) bytes of the
stream reached so far. A missing key or a value that is no container gives null. References
along the path are followed; the value at the end is shown resolved.

Run it with Debian's python3, which has pikepdf.
"""
import os
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_objects  # noqa: E402  (found beside this file)


def step(value, key):
    if key == "#data":
        if not isinstance(value, pikepdf.Stream):
            return None
        return "data(%s)" % oracle_objects.escaped(value.read_raw_bytes())
    if isinstance(value, pikepdf.Array):
        if not key.isdigit() or int(key) >= len(value):
            return None
        return value[int(key)]
    if isinstance(value, (pikepdf.Dictionary, pikepdf.Stream)):
        return value.get("/" + key)
    return None


def value_at(pdf, path):
    value = pdf.trailer
    for key in path.strip("/").split("/"):
        value = step(value, key)
        if value is None:
            return "null"
        if isinstance(value, str):  # the raw data of a stream
            return value
    return oracle_objects.object_text(value)


def main(path, key_paths):
    # By default pikepdf copies inherited page attributes into the pages on opening.
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        for key_path in key_paths:
            print(value_at(pdf, key_path))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
