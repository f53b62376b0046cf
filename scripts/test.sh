#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# OVX_BUILD_DIR picks the build folder; OVX_SANITIZE=ON builds with ASan+UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
sanitize="${OVX_SANITIZE:-OFF}"
build="${OVX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
# Let ccache reuse compiles across checkouts in other folders (CI clones afresh).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -DOVX_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
