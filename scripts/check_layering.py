#!/usr/bin/env python3
"""Fails when an include points the wrong way between the layers.

Reads every #include "..." under the source folders and checks it against
the layer table below (the README's "Layers and folders"), and fails on any
circle between the sub-folders of one library. Run from anywhere:

    scripts/check_layering.py [<source root>]
"""
import os
import re
import sys

PAGES = ["emap", "liveview", "devices", "playback", "alarms", "accounts", "tvwall", "plans"]
BASE = ["core", "platform/os", "platform/sdkabi"]
MAIN = ["mainwindow", "uikit", "devicelayer"] + BASE

# folder -> folders it may include (besides itself)
ALLOWED = {
    "platform/os": [],
    "platform/sdkabi": [],
    # The interfaces of the widget libraries the client links: Qt only.
    "platform/uilibs": [],
    "platform/standins": ["platform/sdkabi", "platform/uilibs"],
    "core": ["platform/os", "platform/sdkabi"],
    "uikit": BASE,
    "devicelayer": BASE,
    "mainwindow": ["uikit", "devicelayer", "platform/uilibs"] + BASE,
    "app": None,  # the wiring: sees everything but the stand-ins' own headers
}
# Stand-in libraries the client links like platform libraries of its own; it
# sees them only through their interfaces in platform/uilibs.
CLIENT_LIBS = ["platform/standins/videopane", "platform/standins/cpugauge"]
for lib in CLIENT_LIBS:
    ALLOWED[lib] = ["platform/sdkabi", "platform/standins", "platform/uilibs"]
for page in PAGES:
    ALLOWED[page] = list(MAIN) + ["platform/uilibs"]
ALLOWED["plans"] += ["tvwall", "emap", "alarms"]

# Only a stand-in includes a stand-in's header (tests and benchmarks, which
# are not walked here, drive the stand-ins through them).
STANDINS = "platform/standins"

# Libraries whose sub-folders must not include each other in a circle.
CIRCLE_CHECKED = ["core", "devicelayer", "mainwindow", "uikit"] + PAGES

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer folder a repository path belongs to, or None."""
    best = None
    for folder in ALLOWED:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    edges = {}
    for folder in ALLOWED:
        top = os.path.join(root, folder)
        for dirpath, _dirs, files in os.walk(top):
            for name in files:
                if not name.endswith((".h", ".hpp", ".cpp", ".c")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                src_layer = layer_of(rel)
                if src_layer != folder:
                    continue  # a deeper layer folder checks it
                allowed = ALLOWED[src_layer]
                with open(full, encoding="utf-8", errors="replace") as handle:
                    for number, line in enumerate(handle, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if "/" not in target:
                            continue  # a file beside it, or a generated one
                        dst_layer = layer_of(target)
                        if dst_layer is None:
                            continue  # a system or generated header
                        stand_in = dst_layer == STANDINS or dst_layer.startswith(STANDINS + "/")
                        if stand_in and not (src_layer == STANDINS or src_layer.startswith(STANDINS + "/")):
                            problems.append("%s:%d: only a stand-in may include %s" % (rel, number, target))
                        elif dst_layer != src_layer and allowed is not None and dst_layer not in allowed:
                            problems.append("%s:%d: %s may not include %s" % (rel, number, src_layer, target))
                        if dst_layer == src_layer and src_layer in CIRCLE_CHECKED:
                            depth = src_layer.count("/") + 2
                            a = "/".join(rel.split("/")[:depth])
                            b = "/".join(target.split("/")[:depth])
                            if a != b and not a.endswith((".h", ".cpp")) and not b.endswith((".h", ".cpp")):
                                edges.setdefault(a, {}).setdefault(b, "%s:%d" % (rel, number))

    # Circles between sub-folders of one library.
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                where = ", ".join(edges[x][y] for x, y in zip(cycle, cycle[1:]))
                problems.append("circle %s (%s)" % (" -> ".join(cycle), where))
            elif state.get(nxt) is None:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if state.get(node) is None:
            visit(node)

    for problem in problems:
        print(problem)
    if problems:
        print("layering: %d problem(s)" % len(problems))
        return 1
    print("layering: every include points the right way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
