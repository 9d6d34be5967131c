#!/usr/bin/python3
"""Turns Adobe's Core 14 AFM files into the C++ metrics table of the standard fonts.

Run by hand when the table has to be made again, and commit the result:

    /usr/bin/python3 quirepdf/tools/afm_to_table.py /usr/share/ruby-prawn/fonts \
        > quirepdf/src/pdf/font_metrics_table.cpp

The AFM files index glyphs by name. The engine writes text as PDFDocEncoding bytes, so every
byte that PDFDocEncoding gives a glyph takes that glyph's width; the other bytes, and the two
bytes 0x93 (fi) and 0xC4 (Adieresis), take a default width of the face. A kerning pair is kept
when both glyphs take their width from the file.
"""
import html
import pathlib
import re
import sys

# The six proportional faces and their default widths. Helvetica's oblique faces have the
# same metrics as the upright ones, and Courier is fixed-pitch: neither needs a table.
FACES = [
    ("Times-Roman", "kTimesRoman", 511),
    ("Times-Bold", "kTimesBold", 533),
    ("Times-Italic", "kTimesItalic", 509),
    ("Times-BoldItalic", "kTimesBoldItalic", 518),
    ("Helvetica", "kHelvetica", 536),
    ("Helvetica-Bold", "kHelveticaBold", 555),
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


def face_table(folder, face, symbol, default_width, glyph_names, out):
    widths, pairs, notices = read_afm(folder / f"{face}.afm")
    code_of = {}
    row = []
    for code in range(256):
        name = glyph_names.get(code)
        if name is None or code in DEFAULT_WIDTH_EXCEPTIONS:
            row.append(default_width)
            continue
        if name not in widths:
            sys.exit(f"{face}: no glyph {name} for byte 0x{code:02X}")
        row.append(widths[name])
        code_of[name] = code
    kept = {}
    for left, right, value in pairs:
        if value != 0 and left in code_of and right in code_of:
            key = (code_of[left], code_of[right])
            if key in kept:
                sys.exit(f"{face}: kerning pair {left} {right} appears twice")
            kept[key] = value
    print(f"{face}: {len(kept)} kerning pairs", file=sys.stderr)

    out.append(f"// {face}")
    out.append(f"constexpr KerningPair {symbol}Kerning[] = {{")
    for (left, right), value in sorted(kept.items()):
        out.append(f"    {{0x{left:02X}, 0x{right:02X}, {value}}},")
    out.append("};")
    out.append(f"extern const FontMetricsTable {symbol}Metrics{{")
    out.append(f'    "{face}",')
    out.append("    {{")
    for start in range(0, 256, 16):
        out.append("        " + ", ".join(f"{w}" for w in row[start:start + 16]) + ",")
    out.append("    }},")
    out.append(f"    {symbol}Kerning,")
    out.append("};")
    out.append("")
    return notices


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/ruby-prawn/fonts")
    glyph_names = pdf_doc_glyph_names()
    body = []
    notices = []
    for face, symbol, default_width in FACES:
        for notice in face_table(folder, face, symbol, default_width, glyph_names, body):
            if notice not in notices:
                notices.append(notice)

    print("// GENERATED by quirepdf/tools/afm_to_table.py from Adobe's Core 14 AFM files; do not edit.")
    print("//")
    print("// MODIFIED: this file is not an AFM file. It holds the advance widths and kerning pairs")
    print("// of six of those files, re-indexed from glyph names to PDFDocEncoding bytes; bytes")
    print("// without a glyph there, and 0x93 and 0xC4, carry a default width instead.")
    print("//")
    print("// The notices of the AFM files it was made from:")
    for notice in notices:
        print("//   " + notice)  # verbatim
    print("//")
    print("// The terms under which Adobe distributes the AFM files (MustRead.html):")
    print(wrap(read_licence(folder), "//   "))
    print()
    print('#include "pdf/font_metrics_table.hpp"')
    print()
    print("namespace quirepdf::pdf {")
    print()
    print("\n".join(body))
    print("}  // namespace quirepdf::pdf")


if __name__ == "__main__":
    main()
