# Sourced by the scripts that run the client on a scratch copy of the build's
# data (screenshots.sh, wm-check.sh).
#   client_tree BUILD FOLDER
# lays out FOLDER as an installation of the client built in BUILD: its
# programs linked (or copied) into FOLDER/bin, so that they find their data
# beside them, folders (SDK/) as symbolic links, the pictures and catalogues
# linked, and a copy of the build's User data (the operator's data in
# BUILD/User is not changed by runs on the copy).
client_tree() {
  local build="$1" tree="$2" f name
  mkdir -p "$tree/bin"
  for f in "$build/bin/"*; do
    name="$(basename "$f")"
    case "$name" in tst_*|bench_*) continue ;; esac
    if [ -d "$f" ]; then ln -s "$f" "$tree/bin/$name"
    else ln "$f" "$tree/bin/$name" 2>/dev/null || cp "$f" "$tree/bin/$name"; fi
  done
  ln -s "$build/Resources" "$tree/Resources"
  ln -s "$build/Language" "$tree/Language"
  cp -r "$build/User" "$tree/User"
}
