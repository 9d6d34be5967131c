#!/usr/bin/python3
"""Turns Adobe's Core 14 AFM files into the C++ metrics table of the standard fonts.

Run by hand when a table has to be made again, and commit the result:

    /usr/bin/python3 quirepdf/tools/afm_to_table.py /usr/share/ruby-prawn/fonts \
        > quirepdf/src/pdf/font_metrics_table.cpp
    /usr/bin/python3 quirepdf/tools/afm_to_table.py --encoding winansi \
        /usr/share/ruby-prawn/fonts > numdesk/src/fonts/win_ansi_metrics_table.cpp

The AFM files index glyphs by name; each table indexes them by the codes of one encoding.

pdfdoc (the engine): the engine writes text as PDFDocEncoding bytes, so every byte that
PDFDocEncoding gives a glyph takes that glyph's width; the other bytes, and the two bytes 0x93
(fi) and 0xC4 (Adieresis), take a default width of the face. A kerning pair is kept when both
glyphs take their width from the file.

winansi (the desktop): codes 32 to 255 of WinAnsiEncoding. 0xA0 is the space and 0xAD the
hyphen; the codes that the encoding leaves undefined take the bullet's width, and 0x93 a width
of the face's own in place of the quotedblleft glyph's. A kerning pair is kept for every code of
each of its glyphs.
"""
import argparse
import collections
import html
import itertools
import pathlib
import re
import sys

# The six proportional faces: the default width of the PDFDocEncoding table, and the width that
# the WinAnsiEncoding table gives 0x93. Helvetica's oblique faces have the same metrics as the
# upright ones, and Courier is fixed-pitch: neither needs a table.
Face = collections.namedtuple("Face", "name symbol default_width left_quote_width")
FACES = [
    Face("Times-Roman", "kTimesRoman", 511, 513),
    Face("Times-Bold", "kTimesBold", 533, 534),
    Face("Times-Italic", "kTimesItalic", 509, 510),
    Face("Times-BoldItalic", "kTimesBoldItalic", 518, 519),
    Face("Helvetica", "kHelvetica", 536, 539),
    Face("Helvetica-Bold", "kHelveticaBold", 555, 558),
]

# Bytes that keep the default width although PDFDocEncoding gives them a glyph.
DEFAULT_WIDTH_EXCEPTIONS = {0x93, 0xC4}

LATIN1_FROM_0xA1 = """
exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine
guillemotleft logicalnot - registered macron degree plusminus twosuperior threesuperior acute
mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf
threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave
Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute
Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn
germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave eacute
ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute ocircumflex
otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis
""".split()

ASCII_FROM_0x20 = """
space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright
asterisk plus comma hyphen period slash zero one two three four five six seven eight nine colon
semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z
bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p
q r s t u v w x y z braceleft bar braceright asciitilde
""".split()

SPECIALS_FROM_0x80 = """
bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft guilsinglright
minus perthousand quotedblbase quotedblleft quotedblright quoteleft quoteright quotesinglbase
trademark fi fl Lslash OE Scaron Ydieresis Zcaron dotlessi lslash oe scaron zcaron
""".split()

ACCENTS_FROM_0x18 = "breve caron circumflex dotaccent hungarumlaut ogonek ring tilde".split()

# WinAnsiEncoding from 0x80; "-" marks a code that the encoding leaves undefined.
WIN_ANSI_FROM_0x80 = """
Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand
Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet
endash emdash tilde trademark scaron guilsinglright oe - zcaron Ydieresis
""".split()


def pdf_doc_glyph_names():
    """Maps each PDFDocEncoding byte that has a glyph to the glyph's name."""
    names = {}
    for offset, name in enumerate(ACCENTS_FROM_0x18):
        names[0x18 + offset] = name
    for offset, name in enumerate(ASCII_FROM_0x20):
        names[0x20 + offset] = name
    for offset, name in enumerate(SPECIALS_FROM_0x80):
        names[0x80 + offset] = name
    names[0xA0] = "Euro"
    for offset, name in enumerate(LATIN1_FROM_0xA1):
        if name != "-":  # 0xAD has no glyph
            names[0xA1 + offset] = name
    assert len(ASCII_FROM_0x20) == 0x7F - 0x20
    assert len(SPECIALS_FROM_0x80) == 0x9F - 0x80
    assert len(LATIN1_FROM_0xA1) == 0x100 - 0xA1
    return names


def win_ansi_glyph_names():
    """Maps each WinAnsiEncoding code from 0x20 that has a glyph to the glyph's name."""
    names = {}
    for offset, name in enumerate(ASCII_FROM_0x20):
        names[0x20 + offset] = name
    for offset, name in enumerate(WIN_ANSI_FROM_0x80):
        if name != "-":
            names[0x80 + offset] = name
    names[0xA0] = "space"
    for offset, name in enumerate(LATIN1_FROM_0xA1):
        names[0xA1 + offset] = "hyphen" if name == "-" else name
    assert len(WIN_ANSI_FROM_0x80) == 0xA0 - 0x80
    return names


class PdfDocTable:
    """The engine's table: PDFDocEncoding bytes 0 to 255."""

    generated = [
        "// GENERATED by quirepdf/tools/afm_to_table.py from Adobe's Core 14 AFM files;"
        " do not edit.",
    ]
    first_code = 0
    modified = [
        "// MODIFIED: this file is not an AFM file. It holds the advance widths and kerning pairs",
        "// of six of those files, re-indexed from glyph names to PDFDocEncoding bytes; bytes",
        "// without a glyph there, and 0x93 and 0xC4, carry a default width instead.",
    ]
    include = "pdf/font_metrics_table.hpp"
    namespace = "quirepdf::pdf"
    row_length = 16

    @staticmethod
    def row_note(_code):
        return ""

    def __init__(self):
        self.glyph_names = pdf_doc_glyph_names()
        for code in DEFAULT_WIDTH_EXCEPTIONS:
            del self.glyph_names[code]

    def fallback_width(self, face, _widths):
        return face.default_width

    def width_overrides(self, _face):
        return {}

    @staticmethod
    def pair(left, right, value):
        return f"{{0x{left:02X}, 0x{right:02X}, {value}}}"

    @staticmethod
    def table_head(face):
        return [f"extern const FontMetricsTable {face.symbol}Metrics{{", f'    "{face.name}",']


class WinAnsiTable:
    """The desktop's table: WinAnsiEncoding codes 32 to 255."""

    generated = [
        "// GENERATED from Adobe's Core 14 AFM files by",
        "// quirepdf/tools/afm_to_table.py --encoding winansi; do not edit.",
    ]
    first_code = 0x20
    modified = [
        "// MODIFIED: this file is not an AFM file. It holds the advance widths and kerning pairs",
        "// of six of those files, re-indexed from glyph names to WinAnsiEncoding codes 32 to 255;",
        "// codes that the encoding leaves undefined carry the bullet's width, and 0x93 a width",
        "// other than the quotedblleft glyph's.",
    ]
    include = "fonts/win_ansi_metrics_table.hpp"
    namespace = "numdesk::pdf"
    row_length = 8

    @staticmethod
    def row_note(code):
        return f"  // 0x{code:02X}"

    def __init__(self):
        self.glyph_names = win_ansi_glyph_names()

    def fallback_width(self, _face, widths):
        return widths["bullet"]

    def width_overrides(self, face):
        return {0x93: face.left_quote_width}

    @staticmethod
    def pair(left, right, value):
        return f"{{0x{left:02X}{right:02X}, {value}}}"  # the key is left * 256 + right

    @staticmethod
    def table_head(face):
        return [f"extern const WinAnsiFaceTable {face.symbol}Table{{"]


ENCODINGS = {"pdfdoc": PdfDocTable, "winansi": WinAnsiTable}


def read_afm(path):
    widths, pairs, notices = {}, [], []
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.startswith("Comment Copyright") or line.startswith("Notice "):
            notices.append(line)
        elif line.startswith("C "):
            fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
            widths[fields["N"]] = int(fields["WX"])
        elif line.startswith("KPX "):
            _, left, right, value = line.split()
            pairs.append((left, right, int(value)))
    return widths, pairs, notices


def read_licence(folder):
    text = (folder / "MustRead.html").read_text(encoding="latin-1")
    cells = re.findall(r"<td[^>]*>(.*?)</td>", text, re.S)
    paragraph = max(cells, key=len)
    paragraph = re.sub(r"<font[^>]*>.*?</font>", "", paragraph, flags=re.S)
    return " ".join(html.unescape(paragraph).split())


def wrap(text, prefix, width=96):
    lines, line = [], prefix
    for word in text.split():
        if len(line) + 1 + len(word) > width and line != prefix:
            lines.append(line)
            line = prefix
        line += ("" if line == prefix else " ") + word
    lines.append(line)
    return "\n".join(lines)


def face_table(folder, face, encoding, out):
    widths, pairs, notices = read_afm(folder / f"{face.name}.afm")
    overrides = encoding.width_overrides(face)
    codes_of = {}
    row = []
    for code in range(encoding.first_code, 256):
        name = encoding.glyph_names.get(code)
        if name is None:
            row.append(encoding.fallback_width(face, widths))
            continue
        if name not in widths:
            sys.exit(f"{face.name}: no glyph {name} for byte 0x{code:02X}")
        row.append(overrides.get(code, widths[name]))
        codes_of.setdefault(name, []).append(code)
    kept = {}
    for left, right, value in pairs:
        if value != 0 and left in codes_of and right in codes_of:
            for key in itertools.product(codes_of[left], codes_of[right]):
                if key in kept:
                    sys.exit(f"{face.name}: kerning pair {left} {right} appears twice")
                kept[key] = value
    print(f"{face.name}: {len(kept)} kerning pairs", file=sys.stderr)

    out.append(f"// {face.name}")
    out.append(f"constexpr KerningPair {face.symbol}Kerning[] = {{")
    for (left, right), value in sorted(kept.items()):
        out.append(f"    {encoding.pair(left, right, value)},")
    out.append("};")
    out.extend(encoding.table_head(face))
    out.append("    {{")
    for start in range(0, len(row), encoding.row_length):
        line = "        " + ", ".join(f"{w}" for w in row[start:start + encoding.row_length]) + ","
        out.append(line + encoding.row_note(encoding.first_code + start))
    out.append("    }},")
    out.append(f"    {face.symbol}Kerning,")
    out.append("};")
    out.append("")
    return notices


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--encoding", choices=ENCODINGS, default="pdfdoc")
    arguments.add_argument("folder", nargs="?", default="/usr/share/ruby-prawn/fonts")
    options = arguments.parse_args()
    folder = pathlib.Path(options.folder)
    encoding = ENCODINGS[options.encoding]()
    body = []
    notices = []
    for face in FACES:
        for notice in face_table(folder, face, encoding, body):
            if notice not in notices:
                notices.append(notice)

    print("\n".join(encoding.generated))
    print("//")
    print("\n".join(encoding.modified))
    print("//")
    print("// The notices of the AFM files it was made from:")
    for notice in notices:
        print("//   " + notice)  # verbatim
    print("//")
    print("// The terms under which Adobe distributes the AFM files (MustRead.html):")
    print(wrap(read_licence(folder), "//   "))
    print()
    print(f'#include "{encoding.include}"')
    print()
    print(f"namespace {encoding.namespace} {{")
    print()
    print("\n".join(body))
    print(f"}}  // namespace {encoding.namespace}")


if __name__ == "__main__":
    main()
