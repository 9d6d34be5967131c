#!/usr/bin/python3
"""Stamps documents of many small pages (`make_fixtures.py tree`) with the engine, at two sizes,
and prints for each engine its time, its own peak memory and the bytes it read, then how its
time and memory grow from the smaller document to the larger. pypdf and qpdf --overlay stamp the
smaller document too, for scale (the larger takes them many minutes).

    large.py ENGINE PROTO_MODULE_DIR WORK_DIR STAMP_PDF RUNS SMALL_PDF LARGE_PDF

With BASELINE_ENGINE set to another build of the engine, that build runs too, as "base".
"""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare import page_count, remove_copies, run_json, run_on_copy, run_qpdf  # noqa: E402


def measure(run, source, work, runs, in_place):
    results = []
    for _ in range(runs):
        result, out = run_on_copy(run, source, work, in_place)
        results.append(result)
        if page_count(out) != page_count(source):
            sys.exit("the page count of %s changed" % source)
    remove_copies(work)
    return {"seconds": statistics.median(r["seconds"] for r in results),
            "peak_kib": max(r["peak_kib"] for r in results),
            "read_bytes": max(r.get("read_bytes", 0) for r in results)}


def main():
    engine, proto, work, stamp_pdf, runs, small, large = sys.argv[1:8]
    runs = int(runs)
    python = "/usr/bin/python3"
    engines = [("numerengine", engine)]
    if os.environ.get("BASELINE_ENGINE"):
        engines.append(("numerengine (base)", os.environ["BASELINE_ENGINE"]))
    sizes = {path: (page_count(path), os.path.getsize(path)) for path in (small, large)}
    print("%-20s %-22s %9s %9s %9s %10s" % ("tool", "input", "seconds", "peak MB", "read MB",
                                            "read/file"))
    results = {}
    for name, binary in engines:
        for path in (small, large):
            result = measure(lambda src, dst: run_json(
                [python, os.path.join(HERE, "stamp_engine.py"), binary, proto, dst, "warn"]),
                path, work, runs, True)
            results[(name, path)] = result
            print("%-20s %-22s %9.2f %9.1f %9.1f %10.2f" % (
                name, os.path.basename(path), result["seconds"], result["peak_kib"] / 1024,
                result["read_bytes"] / 1e6, result["read_bytes"] / sizes[path][1]))
    peers = [("pypdf", lambda src, dst: run_json(
        [python, os.path.join(HERE, "stamp_pypdf.py"), src, dst])),
             ("qpdf --overlay", lambda src, dst: run_qpdf(
                 ["qpdf", src, "--overlay", stamp_pdf, "--from=1", "--repeat=1", "--", dst]))]
    for name, run in peers:
        result = measure(run, small, work, 1, False)
        print("%-20s %-22s %9.2f %9.1f %9s %10s" % (
            name, os.path.basename(small), result["seconds"], result["peak_kib"] / 1024, "-",
            "-"))
    print()
    for name, _ in engines:
        a, b = results[(name, small)], results[(name, large)]
        extra_pages = sizes[large][0] - sizes[small][0]
        print("%s: %.1fx the time for %.0fx the pages; memory %.0f bytes a page more" % (
            name, b["seconds"] / a["seconds"], sizes[large][0] / sizes[small][0],
            (b["peak_kib"] - a["peak_kib"]) * 1024 / extra_pages))
    print("load: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))


if __name__ == "__main__":
    main()
