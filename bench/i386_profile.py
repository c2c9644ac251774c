#!/usr/bin/env python3
"""Names where an i386 DLL spends its guest instructions in one benchmark group: per function as
compiled (its inlined callees included), per source line of the innermost inlined code, and per
kind of instruction, from the profile file of `i386_bench ... <profile file>`.

Usage: i386_profile.py <profile file> <group> <DLL file> [rows]

The DLL must carry debug information (a build with -g; see bench/README.md), or every address
reads "??". Instructions per query are over the group's queries of that DLL, both calls.
"""

import collections
import os
import re
import subprocess
import sys

# Instructions that exist because i386 has few registers and passes arguments on the stack, or
# because it takes two instructions for one 64-bit operation.
KINDS = (
    ("push/pop", re.compile(r"^(push|pop)")),
    ("64-bit carry (adc/sbb)", re.compile(r"^(adc|sbb)")),
    ("call/ret", re.compile(r"^(call|ret)")),
)


def read_profile(path, group, library):
    """The group's queries of `library`, and its executions per address."""
    queries = 0
    counts = {}
    with open(path) as profile:
        for line in profile:
            record, name, dll, *fields = line.rstrip("\n").split("\t")
            if name != group or dll != library:
                continue
            if record == "queries":
                queries = int(fields[0])
            else:
                counts[int(fields[0], 16)] = int(fields[1])
    return queries, counts


def functions(dll, addresses):
    """Per address: the function it was compiled into, and the source file and line of the
    innermost inlined code it came from. Functions that link-time optimisation made local may
    lack a name; their source file stands in for it."""
    tool = os.environ.get("ADDR2LINE", "i686-w64-mingw32-addr2line")
    listing = subprocess.run([tool, "-f", "-C", "-i", "-a", "-e", dll] + [hex(a) for a in addresses],
                             capture_output=True, text=True, check=True).stdout.splitlines()
    names = {}
    frames = []  # (function, file:line), innermost first
    address = None
    for line in listing + ["0x"]:
        if line.startswith("0x"):
            if address is not None and frames:
                outer, outer_place = frames[-1]
                if outer == "??":
                    outer = f"?? ({outer_place.split(':')[0]})"
                names[address] = (outer, frames[0][1])
            address = int(line, 16) if line != "0x" else None
            frames = []
        elif frames and frames[-1][1] is None:
            frames[-1] = (frames[-1][0], os.path.basename(line.split(" ")[0]))
        else:
            frames.append((line, None))
    return names


def mnemonics(dll):
    tool = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")
    listing = subprocess.run([tool, "-d", "--no-show-raw-insn", dll], capture_output=True, text=True,
                             check=True).stdout
    found = {}
    for line in listing.splitlines():
        match = re.match(r"^\s*([0-9a-f]+):\s+(\S+)(.*)$", line)
        if match:
            found[int(match.group(1), 16)] = (match.group(2), match.group(3).strip())
    return found


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    path, group, dll = sys.argv[1:4]
    rows = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    library = os.path.splitext(os.path.basename(dll))[0].upper()
    queries, counts = read_profile(path, group, library)
    if not counts:
        sys.exit(f"no profile of {library} in group {group!r}")
    names = functions(dll, sorted(counts))
    code = mnemonics(dll)
    compiled = collections.Counter()
    source = collections.Counter()
    kinds = collections.Counter()
    stack_operands = 0
    for address, count in counts.items():
        outer, inner = names.get(address, ("??", "??"))
        compiled[outer] += count
        source[inner] += count
        mnemonic, operands = code.get(address, ("?", ""))
        for kind, pattern in KINDS:
            if pattern.match(mnemonic):
                kinds[kind] += count
        if re.search(r"\((%esp|%ebp)\)", operands) and not mnemonic.startswith(("push", "pop", "call", "ret")):
            stack_operands += count
    total = sum(counts.values())
    print(f"{library}, {group}: {total / queries:.0f} instructions per query over {queries} queries")
    for title, table in (("compiled into", compiled), ("source line, inlined code", source)):
        print(f"\n{title:40} Ir/query   share")
        for name, count in table.most_common(rows):
            print(f"{name[:40]:40} {count / queries:8.0f} {100 * count / total:6.1f}%")
    print(f"\n{'kind of instruction':40} Ir/query   share")
    for kind, _ in KINDS:
        print(f"{kind:40} {kinds[kind] / queries:8.0f} {100 * kinds[kind] / total:6.1f}%")
    print(f"{'other operand on the stack':40} {stack_operands / queries:8.0f} {100 * stack_operands / total:6.1f}%")


if __name__ == "__main__":
    main()
