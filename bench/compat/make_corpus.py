#!/usr/bin/python3
"""Writes the PDFs that the engine comparison stamps into OUT: blank, empty and oddly filtered
pages as pikepdf, qpdf, Ghostscript, cairo (pycairo and pdftocairo) and LibreOffice write
them. A tool that is missing is skipped with a note on standard error.

    make_corpus.py OUT
"""
import os
import shutil
import subprocess
import sys
import zlib

import pikepdf

OUT = sys.argv[1]


def note(text):
    print(text, file=sys.stderr)


def path(name):
    return os.path.join(OUT, name)


def run(*arguments):
    """A tool's run; False when it failed or is missing."""
    try:
        return subprocess.run(arguments, capture_output=True, timeout=300).returncode == 0
    except (OSError, subprocess.TimeoutExpired) as error:
        note("%s: %s" % (arguments[0], error))
        return False


def run_length(data):
    """/RunLengthDecode data: literal runs of at most 128 bytes, then the end mark."""
    out = bytearray()
    for at in range(0, len(data), 128):
        piece = data[at:at + 128]
        out.append(len(piece) - 1)
        out += piece
    return bytes(out) + b"\x80"


DRAWN = b"q 0 0 1 rg 72 72 144 144 re f Q"

# Content streams as (raw data, filter, parameters): each becomes a page of its own.
CONTENTS = {
    "empty-unfiltered": (b"", None, None),
    "empty-flate": (b"", pikepdf.Name.FlateDecode, None),
    "empty-flate-array": (b"", pikepdf.Array([pikepdf.Name.FlateDecode]), None),
    "empty-hex-flate": (b"", pikepdf.Array([pikepdf.Name.ASCIIHexDecode,
                                            pikepdf.Name.FlateDecode]), None),
    "empty-a85": (b"", pikepdf.Name.ASCII85Decode, None),
    "empty-lzw": (b"", pikepdf.Name.LZWDecode, None),
    "empty-dct": (b"", pikepdf.Name.DCTDecode, None),
    "empty-runlength": (b"", pikepdf.Name.RunLengthDecode, None),
    "flate-of-nothing": (zlib.compress(b""), pikepdf.Name.FlateDecode, None),
    "whitespace-flate": (zlib.compress(b" \n"), pikepdf.Name.FlateDecode, None),
    "flate": (zlib.compress(DRAWN), pikepdf.Name.FlateDecode, None),
    "hex": (DRAWN.hex().encode() + b">", pikepdf.Name.ASCIIHexDecode, None),
    "hex-flate": (zlib.compress(DRAWN).hex().encode() + b">",
                  pikepdf.Array([pikepdf.Name.ASCIIHexDecode, pikepdf.Name.FlateDecode]), None),
    "flate-predictor": (zlib.compress(b"\x00" + DRAWN), pikepdf.Name.FlateDecode,
                        pikepdf.Dictionary(Predictor=12, Columns=len(DRAWN))),
    "runlength": (run_length(DRAWN), pikepdf.Name.RunLengthDecode, None),
}


def content_stream(pdf, key):
    data, filters, parms = CONTENTS[key]
    stream = pikepdf.Stream(pdf, data)
    if filters is not None:
        stream.Filter = filters
    if parms is not None:
        stream.DecodeParms = parms
    return stream


def page_with(pdf, contents):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792])
    if contents is not None:
        page.Contents = contents
    return pdf.make_indirect(page)


def pikepdf_files():
    """One file a content, alone and as the middle page of three; pages without /Contents;
    every page of a blank document added by pikepdf itself."""
    written = []
    for key in CONTENTS:
        for layout in ("alone", "middle"):
            pdf = pikepdf.new()
            pages = [key] if layout == "alone" else ["flate", key, "flate"]
            for name in pages:
                pdf.pages.append(pikepdf.Page(page_with(pdf, pdf.make_indirect(
                    content_stream(pdf, name)))))
            name = path("pikepdf-%s-%s.pdf" % (key, layout))
            pdf.save(name, compress_streams=False)
            written.append(name)
    pdf = pikepdf.new()
    for _ in range(3):
        pdf.add_blank_page()
    pdf.save(path("pikepdf-blank-pages.pdf"))
    written.append(path("pikepdf-blank-pages.pdf"))
    pdf = pikepdf.new()
    pdf.pages.append(pikepdf.Page(page_with(pdf, pikepdf.Array([
        pdf.make_indirect(content_stream(pdf, "empty-flate")),
        pdf.make_indirect(content_stream(pdf, "flate")),
        pdf.make_indirect(content_stream(pdf, "empty-dct"))]))))
    pdf.pages.append(pikepdf.Page(page_with(pdf, None)))
    pdf.pages.append(pikepdf.Page(page_with(pdf, pikepdf.Array([]))))
    pdf.save(path("pikepdf-content-arrays.pdf"), compress_streams=False)
    written.append(path("pikepdf-content-arrays.pdf"))
    return written


QPDF_WAYS = {
    "compressed": ["--compress-streams=y", "--recompress-flate"],
    "object-streams": ["--object-streams=generate"],
    "qdf": ["--qdf"],
    "linearized": ["--linearize"],
    "uncompressed": ["--stream-data=uncompress"],
}


def qpdf_files(sources):
    """Each pikepdf file as qpdf writes it in each way."""
    for source in sources:
        base = os.path.basename(source)[len("pikepdf-"):-len(".pdf")]
        for way, options in QPDF_WAYS.items():
            run("qpdf", *options, source, path("qpdf-%s-%s.pdf" % (way, base)))
    # qpdf's own blank pages: a page of the empty document's making, with empty content.
    run("qpdf", "--empty", "--pages", path("pikepdf-blank-pages.pdf"), "--",
        path("qpdf-pages-of-blank.pdf"))


POSTSCRIPT = {
    "gs-blank": "showpage",
    "gs-blank-three": "showpage showpage showpage",
    "gs-text-blank-text": ("/Helvetica findfont 24 scalefont setfont "
                           "72 700 moveto (one) show showpage showpage "
                           "72 700 moveto (three) show showpage"),
}


def ghostscript_files():
    if not shutil.which("gs"):
        return note("gs missing: no Ghostscript files")
    for name, program in POSTSCRIPT.items():
        for level, extra in (("", []), ("-1.4", ["-dCompatibilityLevel=1.4"]),
                             ("-uncompressed", ["-dCompressPages=false"])):
            run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", *extra,
                "-o", path("%s%s.pdf" % (name, level)), "-c", program)


def cairo_files(sources):
    try:
        import cairo
    except ImportError:
        cairo = None
        note("pycairo missing: no cairo-drawn files")
    if cairo is not None:
        for name, draws in (("blank", [False]), ("blank-three", [False] * 3),
                            ("text-blank-text", [True, False, True])):
            surface = cairo.PDFSurface(path("cairo-%s.pdf" % name), 612, 792)
            context = cairo.Context(surface)
            for draw in draws:
                if draw:
                    context.move_to(72, 100)
                    context.set_font_size(24)
                    context.show_text("page")
                context.show_page()
            surface.finish()
    if shutil.which("pdftocairo"):
        for source in sources:
            base = os.path.basename(source)[len("pikepdf-"):-len(".pdf")]
            run("pdftocairo", "-pdf", source, path("pdftocairo-%s.pdf" % base))


def libreoffice_files():
    office = shutil.which("libreoffice") or shutil.which("soffice")
    if not office:
        return note("LibreOffice missing: no LibreOffice files")
    texts = {"lo-empty": "", "lo-text": "one\n", "lo-text-break-text": "one\n\f\fthree\n"}
    folder = path("lo-sources")
    os.makedirs(folder, exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(folder, name + ".txt"), "w") as source:
            source.write(text)
    profile = "file://" + os.path.abspath(path("lo-profile"))
    run(office, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
        "--outdir", OUT, *[os.path.join(folder, name + ".txt") for name in texts])
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(path("lo-profile"), ignore_errors=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    sources = pikepdf_files()
    qpdf_files(sources)
    ghostscript_files()
    cairo_files(sources)
    libreoffice_files()


if __name__ == "__main__":
    main()
