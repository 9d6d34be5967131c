"""The timed part of bench/count_pages.sh: the tools take turns, one run of each per round.

    count_pages_rounds.py PDF PAGES RUNS ENGINE [BASELINE_ENGINE]

Each round starts with the next tool, so that a machine busy with other work slows them alike.
Each run is started as a shell would, but with posix_spawn (no copy of this process's memory),
and timed from its start to its end: what is measured is the tool. Its output must state the
page count. Prints the median of each tool, its ratio to the engine's at level warn, and
pdfinfo's time over the engine's round by round, where both met the same load.
"""

import os
import re
import statistics
import sys
import tempfile
import time


def tools(pdf, pages, engine, baseline):
    env = {k: v for k, v in os.environ.items() if k != "NUMERENGINE_LOG"}
    warn = dict(env, NUMERENGINE_LOG="warn")
    count = rf"(?m)^{pages}$"
    rows = [
        ("numerengine count-pages (warn)", [engine, "count-pages", pdf], warn, count),
        ("numerengine count-pages (trace, default)", [engine, "count-pages", pdf], env, count),
        ("qpdf --show-npages", ["qpdf", "--show-npages", pdf], env, count),
        ("pdfinfo", ["pdfinfo", pdf], env, rf"(?m)^Pages: *{pages}$"),
    ]
    if baseline:
        rows.append(("baseline engine count-pages (warn)", [baseline, "count-pages", pdf], warn, count))
    return rows


def run_once(argv, env, output):
    """Milliseconds from the start of `argv` to its end; its standard output goes to `output`."""
    output.seek(0)
    output.truncate()
    actions = [
        (os.POSIX_SPAWN_DUP2, output.fileno(), 1),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed with {os.waitstatus_to_exitcode(status)}")
    return elapsed


def checked(name, expected, output):
    output.seek(0)
    text = output.read().decode(errors="replace")
    if not re.search(expected, text):
        sys.exit(f"unexpected output of {name}: {text[:300]!r}")


def main():
    pdf, pages, runs, engine = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    baseline = sys.argv[5] if len(sys.argv) > 5 else ""
    rows = tools(pdf, pages, engine, baseline)
    times = [[] for _ in rows]
    with tempfile.TemporaryFile() as output:
        # One round untimed: the file's pages in the system's cache for every tool alike.
        for name, argv, env, expected in rows:
            run_once(argv, env, output)
            checked(name, expected, output)
        for round_ in range(runs):
            for turn in range(len(rows)):
                tool = (round_ + turn) % len(rows)
                name, argv, env, expected = rows[tool]
                times[tool].append(run_once(argv, env, output))
                checked(name, expected, output)

    engine_ms = statistics.median(times[0])
    print(f"{'tool':<40} {'ms':>10} {'ratio':>8}")
    for (name, *_), row in zip(rows, times):
        ms = statistics.median(row)
        print(f"{name:<40} {ms:>10.1f} {ms / engine_ms:>8.1f}")
    per_round = [pdfinfo / warn for pdfinfo, warn in zip(times[3], times[0])]
    print(f"pdfinfo / engine (warn), per round: lowest {min(per_round):.1f}, "
          f"median {statistics.median(per_round):.1f}")


if __name__ == "__main__":
    main()
