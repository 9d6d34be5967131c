#!/usr/bin/env python3
"""Prints the folder include graph of numdesk/src and the arrows that run back up.

Each folder lists the folders its files include. Folders are given in layer order, lowest
first; an include of a folder listed later than the includer's is a back-arrow. Exits 1 when
there is one, so that it can guard a build or a review.

    scripts/include_graph.py [--src numdesk/src] [--order text,patterns,...]
"""
import argparse
import pathlib
import re
import sys

# The desktop's layers, as numdesk/CMakeLists.txt builds them.
DEFAULT_ORDER = ("text patterns fonts protocol errors stamp labels pool "
                 "messages resources ui settings progress transfer list checker runs "
                 "controls dialogs pages shell").split()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"', re.MULTILINE)


def folder_graph(src):
    graph = {}
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in (".hpp", ".cpp", ".h", ".in"):
            continue
        folder = path.relative_to(src).parts[0]
        targets = graph.setdefault(folder, {})
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            if target != folder and (src / target).is_dir():
                targets.setdefault(target, set()).add(path.relative_to(src).as_posix())
    return graph


def main():
    parser = argparse.ArgumentParser()
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--src", type=pathlib.Path, default=root / "numdesk" / "src")
    parser.add_argument("--order", default=",".join(DEFAULT_ORDER))
    args = parser.parse_args()
    order = args.order.split(",")
    rank = {name: i for i, name in enumerate(order)}
    graph = folder_graph(args.src)
    unlisted = sorted(set(graph) - set(rank))
    if unlisted:
        print("folders not in the order:", " ".join(unlisted))
        return 1
    back = []
    for folder in order:
        targets = graph.get(folder, {})
        marks = []
        for target in sorted(targets, key=rank.get):
            up = rank[target] > rank[folder]
            marks.append(("!" if up else "") + target)
            if up:
                back.append((folder, target, sorted(targets[target])))
        print(f"{folder:>9} -> {' '.join(marks) if marks else '(nothing)'}")
    print()
    if not back:
        print("no back-arrows")
        return 0
    print(f"{len(back)} back-arrows (marked !):")
    for folder, target, files in back:
        print(f"  {folder} -> {target}: {', '.join(files)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
