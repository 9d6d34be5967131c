#!/usr/bin/python3
"""The floor: Pillow draws each frame's number at the bottom centre and saves the frames in the
file's own compression.    stamp_pillow.py IN OUT"""
import sys
from PIL import Image, ImageDraw, ImageFont, ImageSequence

FONT = ImageFont.truetype("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 42)
with Image.open(sys.argv[1]) as image:
    frames = [frame.copy() for frame in ImageSequence.Iterator(image)]
    tiff = image.format == "TIFF"
    options = {"compression": image.info.get("compression"), "save_all": True} if tiff else {}
for number, frame in enumerate(frames, 1):
    ImageDraw.Draw(frame).text((frame.width / 2, frame.height - 75), "ABC%06d" % number,
                               font=FONT, fill=0, anchor="ms")
frames[0].save(sys.argv[2], append_images=frames[1:], **options)
