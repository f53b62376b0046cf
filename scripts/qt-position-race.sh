#!/usr/bin/env bash
# Builds scripts/qt-position-race.cpp (a Qt program without the client) and
# runs it a number of times under a window manager (scripts/under-wm.sh):
# shows the part of the misplaced windows that lies in Qt's X11 platform and
# not in the client (Qt's position of a window placed before its show,
# against the X server's).
#   scripts/qt-position-race.sh [runs]     default 10
# Prints each run's positions and how many runs Qt held a wrong position in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${OVX_UNDER_WM:-}" ]; then
  exec env OVX_UNDER_WM=1 "$root/scripts/under-wm.sh" "$0" "$@"
fi
"$root/scripts/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++17 -fPIC "$root/scripts/qt-position-race.cpp" -o "$work/qt-position-race" \
  $(pkg-config --cflags --libs Qt5Widgets xcb)
runs="${1:-10}" wrong=0
for i in $(seq 1 "$runs"); do
  echo "run $i"
  XDG_RUNTIME_DIR="$work" "$work/qt-position-race" || wrong=$((wrong + 1))
done
echo "Qt held a wrong position in $wrong of $runs runs"
