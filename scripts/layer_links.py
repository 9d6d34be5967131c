#!/usr/bin/env python3
"""Checks that no layer library calls up: a symbol that a layer's objects need and do not
define may come from the layers under it or from outside the desktop, never from a layer above.

    scripts/layer_links.py LIB... (the layers' static libraries, lowest first)

Prints each call up and exits 1 when there is one.
"""
import pathlib
import subprocess
import sys


def symbols(library, *flags):
    out = subprocess.run(["nm", "--format=posix", "--no-sort", *flags, library],
                         check=True, capture_output=True, text=True).stdout
    return {line.split()[0] for line in out.splitlines()
            if line and not line.endswith(":") and len(line.split()) >= 2}


def main(libraries):
    defined = [symbols(lib, "--defined-only", "--extern-only") for lib in libraries]
    calls_up = 0
    for i, lib in enumerate(libraries):
        below = set().union(*defined[: i + 1])
        for symbol in sorted(symbols(lib, "--undefined-only") - below):
            for j in range(i + 1, len(libraries)):
                if symbol in defined[j]:
                    calls_up += 1
                    print(f"{pathlib.Path(lib).name} needs {symbol} "
                          f"from {pathlib.Path(libraries[j]).name}")
                    break
    print(f"{calls_up} calls up among {len(libraries)} layers")
    return 1 if calls_up else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
