#!/usr/bin/env python3
"""Prints every include cycle among the units of src/ and exits 1 if there
is more than the one the game's design makes (Ship::damage runs the game
over of the HUD, which reads the ship).

A unit is a header and its source file taken together (src/game/hud.h and
src/game/hud.cpp are the unit game/hud); unit A uses unit B when either file
of A includes B's header with #include "room/name.h".
Usage: tools/includeCycles.py [<src dir>]"""
import pathlib
import re
import sys

ALLOWED = [{"game/hud", "objects/Ship"}]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.MULTILINE)


def unit_graph(src):
    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = path.relative_to(src).with_suffix("").as_posix()
        uses = graph.setdefault(unit, set())
        for used in INCLUDE.findall(path.read_text()):
            if used != unit:
                uses.add(used)
    return graph


def cycles(graph):
    """The strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for used in graph.get(unit, ()):
            if used not in index:
                visit(used)
                low[unit] = min(low[unit], low[used])
            elif used in on_stack:
                low[unit] = min(low[unit], index[used])
        if low[unit] == index[unit]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(component)

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    found = cycles(unit_graph(src))
    for component in found:
        print("cycle: {" + ", ".join(sorted(component)) + "}")
    unexpected = [c for c in found if c not in ALLOWED]
    if unexpected:
        print(f"{len(unexpected)} include cycle(s) beyond the one of the game over", file=sys.stderr)
        return 1
    print("only the game over's cycle" if found else "no include cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
