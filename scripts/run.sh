#!/usr/bin/env bash
# Installs what is missing, builds the client with everything it loads and
# starts it on the data the build lays out beside it (build/User,
# build/Language, build/Resources).
# OVX_BUILD_DIR picks the build folder. Arguments go to the client.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${OVX_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run it under a virtual one (Debian package xvfb) with: xvfb-run -a $0${*:+ $*}"
  exit 1
fi
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" >/dev/null
# The client target builds and lays out everything it loads or starts: the
# SDK folder with the stand-ins, Arkivo and libConfigure.so.
cmake --build "$build" -j "$(nproc)" --target ovxclient
for part in bin/ovxclient bin/Arkivo bin/libConfigure.so bin/SDK/SDKInfo.xml Language Resources User; do
  if [ ! -e "$build/$part" ]; then
    echo "The build left out $build/$part: the client cannot run without it." >&2
    exit 1
  fi
done
exec "$build/bin/ovxclient" "$@"
