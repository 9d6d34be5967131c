#!/usr/bin/python3
"""Runs the engine and its peers on each input and prints, per input, every tool's time, its
ratio to the engine's, the bytes it added per stamped page and its peak memory. Each tool works
on a fresh copy of the input (the copying is not timed); its output is checked to hold the last
page's stamp.

    compare.py ENGINE PROTO_MODULE_DIR WORK_DIR STAMP_PDF RUNS INPUT...

The engine runs twice: at level warn, as the desktop starts it (the row every ratio is taken
against), and at its own default level trace, as a user gets it from the command line; the
difference is the cost of tracing. With BASELINE_ENGINE set to another build of the engine, that
build runs too (at warn), as the row "numerengine (base)", so that a change is compared with what
came before it in the same run.

The tools take turns: each round runs every tool once, each round in another (shuffled) order, so
that the load of a shared machine falls on all of them alike rather than on whichever ran while a
build went on, and no tool always follows the same other one; a first round (caches, the fixtures' pages) is not counted, and each time is the median
of the RUNS rounds that follow it.
"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_json(command):
    out = subprocess.run(command, capture_output=True, check=True, text=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def run_qpdf(command):
    """Wall time and peak memory of a child that prints nothing useful."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 3):  # 3: warnings
        sys.exit("failed: %s" % " ".join(command))
    return {"seconds": seconds, "peak_kib": usage.ru_maxrss}


def page_count(path):
    return int(subprocess.run(["qpdf", "--show-npages", path], capture_output=True,
                              check=True).stdout)


def last_page_text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                          capture_output=True, check=True, text=True).stdout


def run_on_copy(run, source, work, in_place):
    """Runs a tool on a fresh copy of the input (the copying is not timed); gives its result and
    the path of its output."""
    copy = os.path.join(work, "input.pdf")
    out = copy if in_place else os.path.join(work, "output.pdf")
    shutil.copyfile(source, copy)
    subprocess.run(["sync"], check=True)
    return run(copy, out), out


def remove_copies(work):
    for leftover in ("input.pdf", "output.pdf"):
        if os.path.exists(os.path.join(work, leftover)):
            os.remove(os.path.join(work, leftover))


def main():
    engine, proto, work, stamp_pdf, runs = sys.argv[1:6]
    runs = int(runs)
    python = "/usr/bin/python3"
    # Each engine row keeps one data folder, as a user's engines do: its journal is created in
    # the round that is not counted, not in every run (a sync of the folder and of the new
    # journal, whose time follows the disk's other traffic).
    data_homes = tempfile.TemporaryDirectory(dir=work)
    def engine_tool(name, binary, level):
        home = os.path.join(data_homes.name, str(len(os.listdir(data_homes.name))))
        os.mkdir(home, 0o700)
        return (name, lambda src, dst: run_json(
            [python, os.path.join(HERE, "stamp_engine.py"), binary, proto, dst, level, home]),
            True)

    tools = [engine_tool("numerengine (warn)", engine, "warn"),
             engine_tool("numerengine (trace)", engine, "default")]
    if os.environ.get("BASELINE_ENGINE"):
        tools.append(engine_tool("numerengine (base)", os.environ["BASELINE_ENGINE"], "warn"))
    tools += [
        ("pikepdf", lambda src, dst: run_json(
            [python, os.path.join(HERE, "stamp_pikepdf.py"), src, dst]), False),
        ("pypdf", lambda src, dst: run_json(
            [python, os.path.join(HERE, "stamp_pypdf.py"), src, dst]), False),
        ("qpdf --overlay", lambda src, dst: run_qpdf(
            ["qpdf", src, "--overlay", stamp_pdf, "--from=1", "--repeat=1", "--", dst]), False),
    ]
    print("numerengine (warn): NUMERENGINE_LOG=warn, as the desktop starts its engines")
    print("numerengine (trace): NUMERENGINE_LOG unset, the default level of the command line")
    for source in sys.argv[6:]:
        pages = page_count(source)
        size = os.path.getsize(source)
        print("\n%s: %d pages, %.1f MB" % (os.path.basename(source), pages, size / 1e6))
        print("%-22s %10s %8s %16s %10s" % ("tool", "seconds", "ratio", "bytes/page", "peak MB"))
        # Round by round, every tool once a round and each round in another order (shuffled
        # the same way on every run), so that the load of the shared machine, and what the tool
        # before left behind, fall on all tools alike; a first round warms the caches and is
        # not counted.
        results = {name: [] for name, _, _ in tools}
        loads = []
        for round_number in range(runs + 1):
            order = list(tools)
            random.Random(round_number).shuffle(order)
            for name, run, in_place in order:
                result, out = run_on_copy(run, source, work, in_place)
                expected = "ACME000000" if name.startswith("qpdf") else "ACME%06d" % pages
                if expected not in last_page_text(out, pages):
                    sys.exit("%s left no stamp on the last page of %s" % (name, source))
                if page_count(out) != pages:
                    sys.exit("%s changed the page count of %s" % (name, source))
                if round_number > 0:
                    result["added"] = os.path.getsize(out) - size
                    results[name].append(result)
            loads.append(float(open("/proc/loadavg").read().split()[0]))
        engine_seconds = statistics.median(r["seconds"] for r in results[tools[0][0]])
        for name, _, _ in tools:
            seconds = statistics.median(r["seconds"] for r in results[name])
            peak = max(r["peak_kib"] for r in results[name]) / 1024
            added = results[name][-1]["added"]
            print("%-22s %10.3f %8.2f %16.0f %10.1f" % (
                name, seconds, seconds / engine_seconds, added / pages, peak))
        print("load (1 minute) after each round: %s" % " ".join("%.1f" % l for l in loads))
        remove_copies(work)


if __name__ == "__main__":
    main()
