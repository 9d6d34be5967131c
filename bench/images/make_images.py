#!/usr/bin/python3
"""Makes the benchmark's scans: pages of lines of "text" (black bars of word widths), as an
office scanner writes them.

    make_images.py KIND PATH PAGES

KIND: g4-legal-300 (2550 x 4200 bilevel, Group 4), lzw-letter-200 (1700 x 2200 grey, LZW),
jpeg-in-tiff-letter-300 (2550 x 3300 colour, JPEG in TIFF), jpeg-letter-300 (one 2550 x 3300
colour JPEG), small (200 x 150 bilevel, Group 4, for the growth with the page count)."""
import random
import sys

from PIL import Image, ImageDraw

KINDS = {
    "g4-legal-300": ((2550, 4200), 300, "1", "group4"),
    "lzw-letter-200": ((1700, 2200), 200, "L", "tiff_lzw"),
    "jpeg-in-tiff-letter-300": ((2550, 3300), 300, "RGB", "jpeg"),
    "jpeg-letter-300": ((2550, 3300), 300, "RGB", None),
    "small": ((200, 150), 100, "1", "group4"),
}


def page(size, ppi, mode, seed):
    rng = random.Random(seed)
    image = Image.new(mode, size, "white" if mode != "1" else 1)
    draw = ImageDraw.Draw(image)
    margin, line = ppi, max(2, ppi // 6)
    for top in range(margin, size[1] - margin, line * 2):
        left = margin
        while left < size[0] - margin:
            width = rng.randint(ppi // 8, ppi // 2)
            draw.rectangle((left, top, min(left + width, size[0] - margin), top + line),
                           fill=0 if mode == "1" else (30, 30, 90) if mode == "RGB" else 40)
            left += width + ppi // 12
    if mode == "RGB":
        draw.ellipse((size[0] - 3 * ppi, ppi // 2, size[0] - 2 * ppi, ppi * 3 // 2), fill="red")
    return image


def main():
    kind, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    size, ppi, mode, compression = KINDS[kind]
    pages = [page(size, ppi, mode, seed) for seed in range(min(count, 8))]
    pages = [pages[i % len(pages)] for i in range(count)]
    options = {"dpi": (ppi, ppi)}
    if compression:
        options["compression"] = compression
    else:
        options["quality"] = 85
    pages[0].save(path, save_all=compression is not None, append_images=pages[1:], **options)


if __name__ == "__main__":
    main()
