#!/usr/bin/env bash
# Renders the skin's drawings (runtime/skin-src/**/*.svg) to the pictures the
# client reads (runtime/Resources/**/*.png, same relative path). A developer
# tool: the build uses the committed PNGs and never runs it. Needs
# rsvg-convert (Debian package librsvg2-bin; installed when missing and run
# as root).
#   scripts/render-skin.sh            renders every drawing
#   scripts/render-skin.sh a.svg ...  renders the given drawings only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/runtime/skin-src"
dst="$root/runtime/Resources"
if ! command -v rsvg-convert >/dev/null && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends librsvg2-bin
fi
if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find "$src" -name '*.svg' | sort)
fi
for svg in "${files[@]}"; do
  svg="$(cd "$(dirname "$svg")" && pwd)/$(basename "$svg")"
  rel="${svg#"$src"/}"
  out="$dst/${rel%.svg}.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert --format png --output "$out" "$svg"
done
echo "rendered ${#files[@]} pictures into $dst"
