#!/usr/bin/env python3
"""Fails when the client's code stops a thread another way than the join helper.

Every thread of the client is joined through core/util/ThreadJoin.h, so that
the close-down has one deadline for every join and a thread that misses it
keeps what it uses. This check reads the client's sources (not the stand-ins,
which stand for vendor code, nor the tests) and fails on:

- terminate(): a thread killed under its locks;
- a wait or join without a bound: wait(), join(), waitForDone();
- a thread's bounded wait or a pool's waitForDone outside the helper, which
  would take a bound of its own instead of the close-down's deadline.
  Condition-variable waits (wait(&mutex, ...)) are not joins.

Run from anywhere:

    scripts/check_thread_joins.py [<source root>]
"""
import os
import re
import sys

FOLDERS = ["core", "uikit", "devicelayer", "mainwindow", "emap", "liveview", "devices", "playback",
           "alarms", "accounts", "tvwall", "plans", "app", "platform/os"]
HELPER = "core/util/ThreadJoin.cpp"
# Bounded waits that are no join: they wait for a result and the owner joins
# the thread through the helper before it goes.
NOT_JOINS = {
    ("devicelayer/logic/ConfigureMdl.cpp", "worker.wait(5)"),
}

RULES = [
    (re.compile(r"\bterminate\s*\(\s*\)"), "terminate() kills a thread under its locks"),
    (re.compile(r"(?:\.|->|(?<![\w.>:]))(?:wait|join)\s*\(\s*\)"), "a wait or join without a bound"),
    (re.compile(r"\bwaitForDone\s*\(\s*\)"), "a wait for a pool without a bound"),
]
JOIN_OUTSIDE_HELPER = [
    (re.compile(r"(?:\.|->|(?<![\w.>:]))wait\s*\(\s*(?!&)[^)\s]"),
     "a thread join outside the join helper (ThreadJoin.h)"),
    (re.compile(r"\bwaitForDone\s*\("), "a pool join outside the join helper (ThreadJoin.h)"),
]
COMMENT = re.compile(r"^\s*//")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for folder in FOLDERS:
        for dirpath, _dirs, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as handle:
                    for number, line in enumerate(handle, 1):
                        if COMMENT.match(line):
                            continue
                        code = line.split("//", 1)[0]
                        rules = RULES if rel == HELPER else RULES + JOIN_OUTSIDE_HELPER
                        for pattern, why in rules:
                            if not pattern.search(code):
                                continue
                            if any(rel == f and text in code for f, text in NOT_JOINS):
                                continue
                            problems.append("%s:%d: %s: %s" % (rel, number, why, line.strip()))
    for problem in problems:
        print(problem)
    if problems:
        print("thread joins: %d problem(s)" % len(problems))
        return 1
    print("thread joins: every thread is joined through the helper, with a bound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
