#!/usr/bin/python3
"""Pillow's view of a stamped image beside its original, frame by frame.

Usage: stamped_frames.py ORIGINAL STAMPED DISTANCE_PX POINTSIZE_PX

The stamp stands at the bottom centre, DISTANCE_PX above the bottom edge. For each frame it
prints one line: the original's mode, the stamped frame's mode, width and height, the number of
dark pixels where the stamp stands, and the largest and the mean difference of the original
against the stamped frame above the stamp (the original keeps to the top of an enlarged canvas,
centred across it). Exits 1 when Pillow cannot read a frame.
"""
import sys

from PIL import Image, ImageChops, ImageSequence, ImageStat

DARK = 96


def frames(path):
    with Image.open(path) as image:
        return [frame.copy() for frame in ImageSequence.Iterator(image)]


def comparable(frame):
    # Bilevel frames compare as grey, palette frames by their colours (a palette may be
    # reordered); the other modes band by band as they are.
    return {"1": lambda: frame.convert("L"), "P": lambda: frame.convert("RGB")}.get(
        frame.mode, lambda: frame)()


def difference(original, stamped, rows):
    width = original.size[0]
    spare = stamped.size[0] - width
    best = None
    for left in sorted({spare // 2, (spare + 1) // 2}):
        diff = ImageChops.difference(comparable(original).crop((0, 0, width, rows)),
                                     comparable(stamped).crop((left, 0, left + width, rows)))
        extrema = diff.getextrema() if len(diff.getbands()) > 1 else [diff.getextrema()]
        largest = max(high for _, high in extrema)
        mean = max(ImageStat.Stat(diff).mean)
        if best is None or (largest, mean) < best:
            best = (largest, mean)
    return best


def main():
    original_path, stamped_path = sys.argv[1], sys.argv[2]
    distance, size = int(sys.argv[3]), float(sys.argv[4])
    try:
        originals, stamped = frames(original_path), frames(stamped_path)
    except Exception as error:  # Pillow's refusal is the finding
        print(f"unreadable: {error}")
        return 1
    if len(originals) != len(stamped):
        print(f"frames: {len(originals)} then {len(stamped)}")
    for original, frame in zip(originals, stamped):
        width, height = frame.size
        top = max(0, int(height - distance - 2 * size))
        grey = frame.convert("L").crop((int(width / 2 - 5 * size), top,
                                        int(width / 2 + 5 * size), height - distance + 2))
        dark = sum(1 for value in grey.getdata() if value < DARK)
        rows = min(original.size[1], top)
        largest, mean = difference(original, frame, rows)
        print(f"{original.mode} {frame.mode} {width} {height} {dark} {largest} {mean:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
