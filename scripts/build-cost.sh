#!/usr/bin/env bash
# What a clean build costs: clones this repository (HEAD, or the revision
# given) into a temporary folder, builds everything there with ccache off and
# prints the wall time, the user+system CPU time of the whole build and the
# size of the build tree. --sanitize measures the ASan+UBSan build instead.
#
#   scripts/build-cost.sh [--sanitize] [--jobs N] [REV]
#
# Run it under `taskset -c 0,1` to see what a two-core machine pays.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=OFF
jobs="$(nproc)"
rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=ON ;;
    --jobs) jobs="$2"; shift ;;
    -h|--help) sed -n 2,9p "$0"; exit 0 ;;
    *) rev="$1" ;;
  esac
  shift
done
"$root/scripts/install-deps.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/ovx-build-cost.XXXXXX")"
trap 'rm -rf "$work"' EXIT
git -C "$root" worktree add -q --detach "$work/src" "$rev"
trap 'git -C "$root" worktree remove --force "$work/src"; rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
TIMEFORMAT='%R %U %S'
{ time {
    cmake -S "$work/src" -B "$work/build" -DOVX_SANITIZE="$sanitize" >/dev/null
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; exit 1; }
  }; } 2>"$work/time"
read -r wall user sys <"$work/time"
size=$(du -sb "$work/build" | cut -f1)
warnings=$(grep -c "warning:" "$work/build.log" || true)
awk -v w="$wall" -v u="$user" -v s="$sys" -v b="$size" -v r="$(git -C "$root" rev-parse --short "$rev")" -v z="$sanitize" -v j="$jobs" 'BEGIN {
  printf "revision %s, sanitizer %s, %d jobs on %d cores\n", r, z, j, '"$(nproc)"'
  printf "wall time      %6.1f min\n", w / 60
  printf "CPU time       %6.1f min (user %.1f + system %.1f)\n", (u + s) / 60, u / 60, s / 60
  printf "build tree     %6.2f GB\n", b / 1e9
}'
echo "compiler warnings: $warnings"
grep -m5 "warning:" "$work/build.log" || true
