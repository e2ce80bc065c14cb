#!/usr/bin/env python3
"""Checks the includes of src/ against the layers.

Every file under src/<layer>/ may include the headers of its own layer and of
the layers it depends on (LAYERS below), written with their folder
("core/polar.h"); the toolkit's, the plot library's and the operating
system's headers only where their layer is. Also fails on a cycle among the
units. Prints each offending include; exit status 1 when there is one.
Usage: check_layers.py [SOURCE_ROOT]   (default: the src/ beside tools/)
"""
import os
import re
import sys

# layer -> the layers whose headers it may include (itself included)
LAYERS = {
    "core": {"core"},
    "platform": {"core", "platform"},
    "xfoil": {"core", "platform", "xfoil"},
    "batch": {"core", "platform", "xfoil", "batch"},
    "plot": {"core", "plot"},
    "gui/widgets": {"core", "plot", "gui/widgets"},
    "gui": {"core", "platform", "xfoil", "batch", "plot", "gui/widgets", "gui"},
    "cli": {"core", "platform", "xfoil", "batch", "plot", "cli"},
    "python": {"core", "platform", "xfoil", "batch", "python"},
}

# system headers that belong to one or a few layers only (prefix match)
OWNED = [
    ("FL/", {"gui", "gui/widgets"}),
    ("plplot", {"plot"}),
    ("pybind11/", {"python"}),
    ("Python.h", {"python"}),
    ("sys/inotify.h", {"platform"}),
    ("sys/statfs.h", {"platform"}),
    ("sys/vfs.h", {"platform"}),
    ("sys/wait.h", {"platform"}),
    ("sys/prctl.h", {"platform"}),
    ("spawn.h", {"platform"}),
    ("signal.h", {"platform", "xfoil", "cli", "gui", "python"}),
    ("csignal", {"platform", "xfoil", "cli", "gui", "python"}),
    ("poll.h", {"platform"}),
    ("X11/", {"platform"}),
]

LOCAL = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


def layer_of(rel):
    """The layer of a path relative to src/: the longest known folder."""
    parts = rel.split("/")
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in LAYERS:
            return folder
    return None


def unit_of(rel):
    return os.path.splitext(rel)[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    root = os.path.normpath(root)
    problems = []
    graph = {}
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            layer = layer_of(rel)
            if layer is None:
                if "/" in rel:
                    problems.append(f"{rel}: in no known layer (add its folder to tools/check_layers.py)")
                continue
            unit = unit_of(rel)
            graph.setdefault(unit, set())
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = LOCAL.match(line)
                    if m:
                        target = m.group(1)
                        where = f"{rel}:{number}"
                        # a header that the build makes from <header>.in counts
                        header = os.path.join(root, target)
                        if not (os.path.isfile(header) or os.path.isfile(header + ".in")):
                            problems.append(f'{where}: "{target}" is not a header under src/ '
                                            "(write includes with their folder)")
                            continue
                        to = layer_of(target)
                        if to not in LAYERS[layer]:
                            problems.append(f'{where}: {layer} includes "{target}" of {to}')
                        if unit_of(target) != unit:
                            graph[unit].add(unit_of(target))
                        continue
                    m = SYSTEM.match(line)
                    if m:
                        header = m.group(1)
                        for prefix, owners in OWNED:
                            if header.startswith(prefix) and layer not in owners:
                                problems.append(f"{rel}:{number}: {layer} includes <{header}>")
    # cycles among units (header and source of a unit count as one)
    state = {}
    stack = []

    def visit(u):
        state[u] = 1
        stack.append(u)
        for v in sorted(graph.get(u, ())):
            if state.get(v) == 1:
                cycle = stack[stack.index(v):] + [v]
                problems.append("cycle: " + " -> ".join(cycle))
            elif v not in state:
                visit(v)
        stack.pop()
        state[u] = 2

    sys.setrecursionlimit(10000)
    for u in sorted(graph):
        if u not in state:
            visit(u)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
