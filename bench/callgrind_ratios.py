#!/usr/bin/env python3
"""Reads the callgrind dumps of `query_bench --instructions` and prints, per group, the
instructions per query of the library and of the precomputed-answer baseline and their ratio.

The library's figure is also given without the instructions spent in the host stand-in (and the C
and C++ runtimes it calls): on Windows those services are the operating system's, so the library's
own work is what the library can make cheaper.

Usage: callgrind_ratios.py <callgrind.out files...>
"""

import re
import sys

# Objects whose instructions are the host's, not the library's or the benchmark's.
HOST_OBJECTS = re.compile(r"libxrbhost|libc\.so|libstdc\+\+|libgcc|ld-linux")
# How a dump made by CALLGRIND_DUMP_STATS_AT names itself.
CLIENT_REQUEST = "desc: Trigger: Client Request: "


def read_dump(path):
    """The dump's name and its instructions: in total and in host objects."""
    name = None
    total = 0
    host = 0
    objects = {}
    current_object = ""
    skip_next_cost = False
    with open(path) as dump:
        for line in dump:
            if line.startswith(CLIENT_REQUEST):
                name = line[len(CLIENT_REQUEST):].strip()
            elif line.startswith("ob="):
                current_object = name_of(line[3:].strip(), objects)
            elif line.startswith("cob="):
                name_of(line[4:].strip(), objects)  # may be where an object's name is defined
            elif line.startswith("calls="):
                skip_next_cost = True  # the line after a call holds the callee's inclusive cost
            elif line[:1].isdigit() or line[:1] in "+-*":
                if skip_next_cost:
                    skip_next_cost = False
                    continue
                fields = line.split()
                if len(fields) < 2:
                    continue
                cost = int(fields[1])
                total += cost
                if HOST_OBJECTS.search(current_object):
                    host += cost
    return name, total, host


def name_of(reference, names):
    """Resolves callgrind's string compression: "(3) /lib/x.so" defines 3, "(3)" refers to it."""
    match = re.match(r"\((\d+)\)\s*(.*)", reference)
    if not match:
        return reference
    number, text = match.groups()
    if text:
        names[number] = text
    return names.get(number, "")


def dump_number(path):
    suffix = path.rsplit(".", 1)[-1]
    return int(suffix) if suffix.isdigit() else 0


def main(paths):
    groups = {}
    order = []
    # callgrind numbers the dumps of a run .1, .2, ...: take them in that order.
    for path in sorted(paths, key=dump_number):
        name, total, host = read_dump(path)
        if name is None or name.count("|") != 2:
            continue
        group, side, queries = name.split("|")
        if group not in groups:
            groups[group] = {}
            order.append(group)
        groups[group][side] = (total / int(queries), host / int(queries))

    print(f"{'group':40} {'library':>9} {'own':>9} {'baseline':>9} {'ratio':>8} {'own ratio':>9}")
    print(f"{'':40} {'Ir/query':>9} {'Ir/query':>9} {'Ir/query':>9}")
    for group in order:
        if set(groups[group]) != {"library", "baseline"}:
            continue
        library, library_host = groups[group]["library"]
        baseline, _ = groups[group]["baseline"]
        own = library - library_host
        print(f"{group:40} {library:9.0f} {own:9.0f} {baseline:9.0f} {library / baseline:7.2f}x {own / baseline:8.2f}x")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
