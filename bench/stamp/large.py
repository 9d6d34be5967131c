#!/usr/bin/python3
"""Stamps documents of many small pages (`make_fixtures.py tree`) with the engine, at two sizes,
and prints for each engine its time, its own peak memory, the bytes it read, its processor time
a page and its minor page faults, then how its time and memory grow from the smaller document
to the larger. pypdf and qpdf --overlay stamp the smaller document too, for scale (the larger
takes them many minutes); PEERS=0 leaves them out.

    large.py ENGINE PROTO_MODULE_DIR WORK_DIR STAMP_PDF RUNS SMALL_PDF LARGE_PDF

With BASELINE_ENGINE set to another build of the engine, that build runs too, as "base". The
runs go in rounds, each round every engine on both documents, so that a change in the load of
the machine falls on all of them alike; times are the medians of the rounds, and the growth of
each round is printed beside the growth of the medians.
"""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare import page_count, remove_copies, run_json, run_on_copy, run_qpdf  # noqa: E402


def measure_once(run, source, work, in_place):
    result, out = run_on_copy(run, source, work, in_place)
    if page_count(out) != page_count(source):
        sys.exit("the page count of %s changed" % source)
    remove_copies(work)
    return result


def summary(results):
    return {"seconds": statistics.median(r["seconds"] for r in results),
            "cpu_seconds": statistics.median(r.get("cpu_seconds", 0) for r in results),
            "faults": statistics.median(r.get("faults", 0) for r in results),
            "peak_kib": max(r["peak_kib"] for r in results),
            "read_bytes": max(r.get("read_bytes", 0) for r in results)}


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    engine, proto, work, stamp_pdf, runs, small, large = sys.argv[1:8]
    runs = int(runs)
    python = "/usr/bin/python3"
    engines = [("numerengine", engine)]
    if os.environ.get("BASELINE_ENGINE"):
        engines.append(("numerengine (base)", os.environ["BASELINE_ENGINE"]))
    sizes = {path: (page_count(path), os.path.getsize(path)) for path in (small, large)}

    rounds = {(name, path): [] for name, _ in engines for path in (small, large)}
    loads = []
    for _ in range(runs):
        for name, binary in engines:
            for path in (small, large):
                rounds[(name, path)].append(measure_once(lambda src, dst: run_json(
                    [python, os.path.join(HERE, "stamp_engine.py"), binary, proto, dst, "warn"]),
                    path, work, True))
        loads.append(load())

    print("%-20s %-18s %8s %8s %8s %9s %9s %9s" % (
        "tool", "input", "seconds", "peak MB", "read MB", "read/file", "cpu us/pg",
        "faults"))
    results = {key: summary(value) for key, value in rounds.items()}
    for name, _ in engines:
        for path in (small, large):
            result = results[(name, path)]
            print("%-20s %-18s %8.2f %8.1f %8.1f %9.2f %9.2f %9d" % (
                name, os.path.basename(path), result["seconds"], result["peak_kib"] / 1024,
                result["read_bytes"] / 1e6, result["read_bytes"] / sizes[path][1],
                result["cpu_seconds"] * 1e6 / sizes[path][0], result["faults"]))
    if os.environ.get("PEERS", "1") != "0":
        peers = [("pypdf", lambda src, dst: run_json(
            [python, os.path.join(HERE, "stamp_pypdf.py"), src, dst])),
                 ("qpdf --overlay", lambda src, dst: run_qpdf(
                     ["qpdf", src, "--overlay", stamp_pdf, "--from=1", "--repeat=1", "--", dst]))]
        for name, run in peers:
            result = measure_once(run, small, work, False)
            print("%-20s %-18s %8.2f %8.1f %8s %9s" % (
                name, os.path.basename(small), result["seconds"], result["peak_kib"] / 1024, "-",
                "-"))
    print()
    for name, _ in engines:
        a, b = results[(name, small)], results[(name, large)]
        extra_pages = sizes[large][0] - sizes[small][0]
        each = [r_large["seconds"] / r_small["seconds"] for r_small, r_large in
                zip(rounds[(name, small)], rounds[(name, large)])]
        print("%s: %.1fx the time for %.0fx the pages (rounds: %s), %.1fx the processor time;"
              " memory %.0f bytes a page more" % (
                  name, b["seconds"] / a["seconds"], sizes[large][0] / sizes[small][0],
                  " ".join("%.1fx" % ratio for ratio in each),
                  b["cpu_seconds"] / a["cpu_seconds"] if a["cpu_seconds"] else 0,
                  (b["peak_kib"] - a["peak_kib"]) * 1024 / extra_pages))
    print("load after each round: %s" % "; ".join(loads))


if __name__ == "__main__":
    main()
