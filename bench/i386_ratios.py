#!/usr/bin/env python3
"""Puts the i386 DLLs' instructions per query (tests/i386/i386_bench, counted under the CPU
emulator) beside the x86-64 library's own instructions per query for the same groups (the
callgrind dumps of `query_bench --instructions`, the host stand-in and the C and C++ runtimes
left out, as the emulator leaves out the operating system's stand-ins).

Usage: i386_ratios.py <i386_bench output> [callgrind.out files...]
Without callgrind dumps only the i386 columns are printed.
"""

import sys

from callgrind_ratios import dump_number, read_dump

LIBRARIES = ("VXKK7120", "VXMK7120")


def read_i386(path):
    """Per group in file order: {library: (queries, instructions)}."""
    groups = {}
    with open(path) as counts:
        for line in counts:
            name, *fields = line.rstrip("\n").split("\t")
            numbers = [int(field) for field in fields]
            groups[name] = {library: (numbers[2 * i], numbers[2 * i + 1]) for i, library in enumerate(LIBRARIES)}
    return groups


def read_x86_64_own(paths):
    """Per group: the library's own instructions per query."""
    own = {}
    for path in sorted(paths, key=dump_number):
        name, total, host = read_dump(path)
        if name is None or name.count("|") != 2:
            continue
        group, side, queries = name.split("|")
        if side == "library":
            own[group] = (total - host) / int(queries)
    return own


def per_query(queries, instructions):
    return instructions / queries if queries else None


def cell(value, width, suffix=""):
    return f"{'-':>{width}}" if value is None else f"{value:{width - len(suffix)}.0f}{suffix}"


def main(i386_path, dump_paths):
    groups = read_i386(i386_path)
    own = read_x86_64_own(dump_paths)
    print(f"{'group':40} {'VXKK7120':>9} {'VXMK7120':>9} {'i386':>9} {'x86-64':>9} {'ratio':>7}")
    print(f"{'':40} {'Ir/query':>9} {'Ir/query':>9} {'Ir/query':>9} {'own Ir/q':>9}")
    for name, counts in groups.items():
        queries = sum(q for q, _ in counts.values())
        i386 = per_query(queries, sum(i for _, i in counts.values()))
        columns = [cell(per_query(*counts[library]), 9) for library in LIBRARIES]
        line = f"{name:40} {' '.join(columns)} {cell(i386, 9)}"
        if name in own:
            line += f" {own[name]:9.0f} {i386 / own[name]:6.2f}x"
        print(line)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
