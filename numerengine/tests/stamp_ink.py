#!/usr/bin/python3
"""The height of each frame's stamp beside the height that its font gives the same text.

Usage: stamp_ink.py STAMPED FONT_FILE TEXT EM_PIXELS

STAMPED holds white pages with one stamp each; FONT_FILE is the font ImageMagick drew them with.
Prints on the first line the height in pixels of the dark pixels of TEXT drawn by Pillow
(FreeType) with FONT_FILE at EM_PIXELS pixels to the em, then one line per frame of STAMPED with
the height of its dark pixels (0 for a frame without any). Exits 1 when Pillow cannot read a
frame.
"""
import sys

from PIL import Image, ImageDraw, ImageFont, ImageSequence

DARK = 128


def ink_height(image):
    ink = image.convert("L").point(lambda value: 255 if value < DARK else 0)
    box = ink.getbbox()
    return 0 if box is None else box[3] - box[1]


def main():
    stamped_path, font_path, text, em = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    font = ImageFont.truetype(font_path, round(em))
    _, _, right, bottom = font.getbbox(text)
    drawn = Image.new("L", (right + 20, bottom + 20), 255)
    ImageDraw.Draw(drawn).text((10, 10), text, font=font, fill=0)
    print(ink_height(drawn))
    try:
        with Image.open(stamped_path) as stamped:
            for frame in ImageSequence.Iterator(stamped):
                print(ink_height(frame))
    except Exception as error:  # Pillow's refusal is the finding
        print(f"unreadable: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
