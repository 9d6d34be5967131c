"""Builds and checks font collections for the tests, with Debian's fontTools.

  font_tool.py build OUT SPEC_JSON
      Writes a collection of the fonts that SPEC_JSON lists, each an object with
        "font": path of a .ttf file,
        "drop_name_table": true to remove the font's name table,
        "postscript_names": [[platform, encoding, language, text], ...] to replace every
                            name-id-6 record by these ([] removes them all).
  font_tool.py postscript-name COLLECTION INDEX
      Prints the text of the font's first name-id-6 record, as fontTools decodes it.
  font_tool.py same-tables COLLECTION INDEX SINGLE [--decompile]
      Exits 0 when the single-font file has the same tables, byte for byte, as font INDEX of
      the collection; --decompile also makes fontTools decode every table of the file.
"""
import json
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection


def build(out, spec):
    fonts = []
    for entry in json.loads(spec):
        font = TTFont(entry["font"])
        if entry.get("drop_name_table"):
            del font["name"]
        names = entry.get("postscript_names")
        if names is not None:
            table = font["name"]
            table.names = [record for record in table.names if record.nameID != 6]
            for platform, encoding, language, text in names:
                table.setName(text, 6, platform, encoding, language)
        fonts.append(font)
    collection = TTCollection()
    collection.fonts = fonts
    collection.save(out)


def same_tables(collection_path, index, single_path, decompile):
    expected = TTCollection(collection_path).fonts[int(index)].reader
    single = TTFont(single_path)
    actual = single.reader
    if sorted(expected.keys()) != sorted(actual.keys()):
        print("tables differ:", sorted(expected.keys()), sorted(actual.keys()))
        return 1
    for tag in expected.keys():
        if expected[tag] != actual[tag]:
            print("table", tag, "differs")
            return 1
    if decompile:
        single.ensureDecompiled()
    return 0


def postscript_name(collection_path, index):
    table = TTCollection(collection_path).fonts[int(index)]["name"]
    record = next(record for record in table.names if record.nameID == 6)
    sys.stdout.buffer.write(record.toUnicode().encode("utf-8"))
    return 0


def main(argv):
    if argv[1] == "build":
        build(argv[2], argv[3])
        return 0
    if argv[1] == "postscript-name":
        return postscript_name(argv[2], argv[3])
    if argv[1] == "same-tables":
        return same_tables(argv[2], argv[3], argv[4], "--decompile" in argv[5:])
    print("unknown command", argv[1])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
