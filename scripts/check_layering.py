#!/usr/bin/env python3
"""Fails when an include points the wrong way between the layers.

Reads every #include under the source folders, in every form ("a/b.h",
<a/b.h>, a bare "b.h" or <b.h>, "../b.h"), and checks it against the layer
table below (the README's "Layers and folders"), and fails on any circle
between the sub-folders of one library. Run from anywhere:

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

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCE_ENDINGS = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")


def layer_of(path):
    """The layer folder a repository path belongs to, or None."""
    best = None
    for folder in ALLOWED:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def source_files(root):
    """(repository path, full path, layer) of every source file of a layer."""
    for folder in ALLOWED:
        top = os.path.join(root, folder)
        for dirpath, _dirs, files in os.walk(top):
            for name in files:
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                if layer_of(rel) == folder:  # else a deeper layer folder has it
                    yield rel, full, folder


def targets_of(written, quoted, rel, tree):
    """The repository paths an include may reach; [] for a header outside the
    tree (system, library or generated).

    A quoted include is looked for beside its file first; any include then
    from the tree's root, where every target's include folder points. One
    found neither way may still reach the tree through an include folder of
    its own (a bare "b.h", or "x/b.h" below some folder): it counts as every
    file of the tree whose path ends in what it names."""
    written = written.strip().replace("\\", "/")
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(rel), written)).replace(os.sep, "/")
        if not beside.startswith("../") and beside in tree:
            return [beside]
    from_root = os.path.normpath(written).replace(os.sep, "/")
    if not from_root.startswith("../") and not os.path.isabs(from_root):
        if from_root in tree or layer_of(from_root) is not None:
            return [from_root]
    tail = "/" + from_root.lstrip("./")
    return sorted(path for path in tree if path.endswith(tail))


def check_include(rel, number, target, src_layer, problems, edges):
    dst_layer = layer_of(target)
    if dst_layer is None:
        return  # outside the layer folders
    allowed = ALLOWED[src_layer]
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


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    edges = {}
    sources = list(source_files(root))
    tree = {rel for rel, _full, _layer in sources}
    for rel, full, src_layer in sources:
        with open(full, encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted = match.group(1) is not None
                written = match.group(1) if quoted else match.group(2)
                for target in targets_of(written, quoted, rel, tree):
                    check_include(rel, number, target, src_layer, problems, edges)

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
