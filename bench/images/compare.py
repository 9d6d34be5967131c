#!/usr/bin/python3
"""Stamps each scan with the engine (as the desktop drives it, over its socket), with
ImageMagick's own one-line annotate and with a 12-line Pillow script, in rounds, and prints per
page each tool's processor time (its own and its children's) and the ratios; then the engine's
time on SMALL_1000 against SMALL_100 (not the base engine's, which may take far longer).

    compare.py ENGINE PROTO_MODULE_DIR RUNS SMALL_100 SMALL_1000 SCAN...

With BASELINE_ENGINE set, that engine runs too, as "engine (base)". Each tool works on a fresh
copy of the scan (the copying is not timed). A first round warms the caches and is not counted;
each figure is the median of the RUNS rounds after it, which run the tools in turn (shuffled),
so that the load of the shared machine falls on all of them alike.
"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def frames_of(path):
    out = subprocess.run(["identify", "-ping", "-format", "x", path], capture_output=True,
                         check=True, text=True)
    return len(out.stdout)


def timed_child(command):
    """Processor time (user and system, the child's and its children's) and peak memory."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s: %s" % (" ".join(command), child.stderr.read().decode()))
    return {"cpu": usage.ru_utime + usage.ru_stime, "peak_kib": usage.ru_maxrss}


def run_engine(engine, proto, image, frames):
    # The number as tall as the one-liner's: 42 pixels.
    ppi = float(subprocess.run(["identify", "-ping", "-format", "%y", image + "[0]"],
                               capture_output=True, check=True, text=True).stdout)
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "stamp_image_engine.py"), engine,
                          proto, image, str(frames), "%.3f" % (42 * 72 / ppi)],
                         capture_output=True, check=True, text=True)
    result = json.loads(out.stdout.strip().splitlines()[-1])
    return {"cpu": result["cpu_seconds"], "peak_kib": result["peak_kib"],
            "seconds": result["seconds"]}


def compression_of(image):
    """The scan's own compression, by its fixture's name."""
    name = os.path.basename(image)
    return "Group4" if "g4" in name else "LZW" if "lzw" in name else "JPEG"


def tools(engine, base, proto):
    found = {
        "engine": lambda image, out, frames: run_engine(engine, proto, image, frames),
        "convert -annotate": lambda image, out, frames: timed_child(
            ["convert", image, "-gravity", "south", "-pointsize", "42", "-annotate", "+75+75",
             "ABC000001", "-compress", compression_of(image), out]),
        "Pillow": lambda image, out, frames: timed_child(
            ["/usr/bin/python3", os.path.join(HERE, "stamp_pillow.py"), image, out]),
    }
    if base:
        found["engine (base)"] = lambda image, out, frames: run_engine(base, proto, image, frames)
    return found


def main():
    engine, proto, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    small_100, small_1000, scans = sys.argv[4], sys.argv[5], sys.argv[6:]
    table = tools(engine, os.environ.get("BASELINE_ENGINE"), proto)
    names = list(table)
    results = {(scan, name): [] for scan in scans for name in names}
    # Only this engine: the base may take an hour for the 1,000 pages.
    growth = {"engine": {100: [], 1000: []}}
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(runs + 1):
            order = names[:]
            random.shuffle(order)
            for scan in scans:
                frames = frames_of(scan)
                for name in order:
                    # The tools tell the kind by the name: the copy keeps it.
                    copy = os.path.join(folder, "scan-" + os.path.basename(scan))
                    shutil.copyfile(scan, copy)
                    out = os.path.join(folder, "out-" + os.path.basename(scan))
                    result = table[name](copy, out, frames)
                    for leftover in os.listdir(folder):
                        os.remove(os.path.join(folder, leftover))
                    if round_number:
                        results[(scan, name)].append(result)
            for name in growth:
                for pages, small in ((100, small_100), (1000, small_1000)):
                    copy = os.path.join(folder, "small.tif")
                    shutil.copyfile(small, copy)
                    result = table[name](copy, None, pages)
                    os.remove(copy)
                    if round_number:
                        growth[name][pages].append(result)
            print("round %d done, load %.1f" % (round_number, os.getloadavg()[0]), flush=True)

    def median(values, key):
        return statistics.median(value[key] for value in values)

    print("\nprocessor time per page (own and children's), median of %d rounds" % runs)
    header = "%-28s %5s" % ("scan", "pages") + "".join("%18s" % name for name in names)
    print(header + "%14s%14s%12s" % ("eng/convert", "eng/Pillow", "eng peak"))
    for scan in scans:
        frames = frames_of(scan)
        per_page = {name: median(results[(scan, name)], "cpu") / frames for name in names}
        row = "%-28s %5d" % (os.path.basename(scan), frames)
        row += "".join("%16.3f s" % per_page[name] for name in names)
        row += "%13.2fx%13.1fx" % (per_page["engine"] / per_page["convert -annotate"],
                                   per_page["engine"] / per_page["Pillow"])
        row += "%9.0f MB" % (max(r["peak_kib"] for r in results[(scan, "engine")]) / 1024)
        print(row)
    print("\n1,000 small pages against 100 (engine, through the socket)")
    for name, times in growth.items():
        wall = median(times[1000], "seconds") / median(times[100], "seconds")
        cpu = median(times[1000], "cpu") / median(times[100], "cpu")
        print("%-16s 100 pages %.1f s, 1,000 pages %.1f s: %.1fx the time, %.1fx the processor "
              "time" % (name, median(times[100], "seconds"), median(times[1000], "seconds"),
                        wall, cpu))


if __name__ == "__main__":
    main()
