#!/usr/bin/env bash
# Takes screenshots of the client started by the run command, on a virtual
# display: the first screen, the user menu, the side panel and a 16-window
# split, one window filling the video area, the alarm pop-up that the
# default data's scheduled alarm brings (about 30 s after the log-in), and
# the same alarm while a dialog waits for the operator. Needs
# xvfb, imagemagick and xdotool (Debian packages; installed when missing and
# run as root; without them and not root, only the pages of step 4 below).
#   scripts/screenshots.sh [output folder]      default: ./shots
# The 16-window split, the single window and the alarm pop-up are shown by
# clients started from the same build on a scratch copy of its data (the
# saved layout asking for 16 windows, then one, then the default four); the
# operator's data in build/User is not changed by those runs.
# Pages that take an operator's steps are pictured by the whole-client tests
# of the build, which take those steps on a copy of the default data and save
# the main window as it then shows: the TV wall with a channel applied to an
# output of the Wall Decoder, the storage plan page, and the pages whose
# texts the texts run checks (search results, tour plan, e-map editor,
# alarm linkage, alarm log search, playback device list, Users page, device
# groups), and a live window saying why its snapshot failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${OVX_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-shots}" && cd "${1:-shots}" && pwd)"
settle="${OVX_SHOT_SETTLE:-8}"   # seconds for the devices to log in and show video

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
[ -x /usr/bin/import ] || need+=(imagemagick)
command -v xdotool >/dev/null || need+=(xdotool)

page_shot() {   # test executable, variable naming its picture prefix, then pairs of picture and output name
  local test="$build/bin/$1" prefix="$scratch/shot-$1" variable="$2"
  shift 2
  if [ ! -x "$test" ]; then echo "not built: $test" >&2; return 0; fi
  env "$variable=$prefix" QT_QPA_PLATFORM=offscreen "$test" >"$out/$(basename "$test").log" 2>&1 \
    || echo "$(basename "$test") failed (see $out/$(basename "$test").log)" >&2
  while [ $# -ge 2 ]; do
    if [ -f "$prefix.$1.png" ]; then cp "$prefix.$1.png" "$out/$2"; echo "$out/$2"; fi
    shift 2
  done
}
# Pages after an operator's steps, from the whole-client tests' runs
# (offscreen: they need no display).
pages() {
  page_shot tst_tvwallclient OVX_TVWALL_SHOT tour tvwall-output.png
  page_shot tst_businessclient OVX_PLANS_SHOT storage storage-plan.png
  # Window 3 of the default split after a snapshot into a picture folder that
  # has become a file: the reason, then the folder shortened in the middle.
  page_shot tst_clientfailures OVX_FAILURES_SHOT live-snapshot-failed live-snapshot-failed.png
  # The pages whose texts the texts run checks, at the default window size:
  # the recording search's results, the Business tab's sections with their
  # device trees, the alarm-linkage rules (also of a camera's source added
  # after the default alarm input's, and the add dialog's refusal), the
  # alarm log search, the playback device list, the Users page with its user
  # card and the device page's group tree, the alarm log search, the playback
  # device list, the tour plan and the Users page again with a device renamed
  # to a long name, and the group tree with a group of a long name.
  page_shot tst_clienttexts OVX_TEXTS_SHOT search-results search-results.png tour-plan tour-plan.png \
    emap-editor emap-editor.png alarm-linkage alarm-linkage.png alarm-log-search alarm-log-search.png \
    alarm-linkage-camera alarm-linkage-camera.png add-alarm-source-prompt add-alarm-source-prompt.png \
    playback-device-list playback-device-list.png users users.png device-groups device-groups.png \
    alarm-log-search-long-name alarm-log-search-long-name.png \
    playback-device-list-long-name playback-device-list-long-name.png users-long-name users-long-name.png \
    tour-plan-long-name tour-plan-long-name.png device-groups-long-name device-groups-long-name.png \
    tour-plan-window-1 tour-plan-window-1.png live-device-tree-long-name live-device-tree-long-name.png \
    storage-plan-long-name storage-plan-long-name.png
}

if [ ${#need[@]} -gt 0 ] && [ "$(id -u)" -ne 0 ]; then
  # No virtual display: only the pages of the whole-client tests.
  echo "missing: ${need[*]} (apt-get install ${need[*]}); taking only the pages of the whole-client tests" >&2
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  pages
  exit 0
fi
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
client=""
scratch=""
cleanup() {
  if [ -n "$client" ] && kill -0 "$client" 2>/dev/null; then
    kill -TERM "$client" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$client" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$client" 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  [ -n "$scratch" ] && rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

shot() { /usr/bin/import -window root "$out/$1"; echo "$out/$1"; }

# Waits for the client's main window (the widest visible window of the
# process) and sets win_x, win_y, win_w, win_h.
wait_window() {
  local pid="$1" deadline=$((SECONDS + ${2:-600})) id best="" bestw=0
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the client ended early" >&2; return 1; }
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$WIDTH" -gt "$bestw" ]; then best="$id"; bestw="$WIDTH"; fi
    done
    if [ -n "$best" ] && [ "$bestw" -ge 800 ]; then
      eval "$(xdotool getwindowgeometry --shell "$best")"
      win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
      return 0
    fi
    sleep 0.5
  done
  echo "no main window appeared" >&2
  return 1
}

stop_client() {
  kill -TERM "$client" 2>/dev/null || true
  for _ in $(seq 1 150); do kill -0 "$client" 2>/dev/null || break; sleep 0.2; done
  client=""
}

# 1. The run command itself: builds what is missing and starts the client.
"$root/scripts/run.sh" >"$out/client.log" 2>&1 &
client=$!
wait_window "$client" 1200
sleep "$settle"
shot first-screen.png

# The user menu: its key is the first of the four buttons at the title bar's
# right end (the skin's box of 4 x 30 by 24 pixels, 1 pixel from the edge,
# centred in the 40-pixel bar).
xdotool mousemove $((win_x + win_w - 1 - 120 + 15)) $((win_y + 20)) click 1
sleep 1
shot user-menu.png
xdotool key Escape
sleep 0.5

# The side panel: the window's right-hand part, where the skin places it.
/usr/bin/import -window root -crop "320x${win_h}+$((win_x + win_w - 320))+${win_y}" +repage "$out/side-panel.png"
echo "$out/side-panel.png"
stop_client

# 2. A 16-window split: the same build on a scratch copy of its data.
scratch="$(mktemp -d)"
. "$root/scripts/client-tree.sh"
client_tree "$build" "$scratch"
# Under a window manager (openbox, on a display of its own): where windows
# and drop-down lists open and who has the keyboard when the alarm pop-up
# comes (scripts/wm-check.sh, one session; its pictures: the pop-up, the
# playback window's and the Users page's open drop-down lists).
"$root/scripts/wm-check.sh" "$out/wm-check" 1 >"$out/wm-check.log" 2>&1 \
  || echo "wm-check failed (see $out/wm-check.log)" >&2
cp "$scratch/User/admin/preview.xml" "$scratch/preview.xml"
for split in 16 1; do
  sed 's/ScreenNumber="[0-9]*"/ScreenNumber="'"$split"'"/' "$scratch/preview.xml" >"$scratch/User/admin/preview.xml"
  OVX_BACKUP_PORT="$((20000 + RANDOM % 20000))" XDG_RUNTIME_DIR="$scratch" \
    "$scratch/bin/ovxclient" >"$out/client-split-$split.log" 2>&1 &
  client=$!
  wait_window "$client" 120
  sleep "$settle"
  shot "split-$split.png"
  stop_client
done

# 3. The alarm pop-up: the Front DVR raises alarm input 1 by itself
# (AlarmScheduleFirst seconds after its log-in, in the stand-ins' device
# file), and the default rule shows its first channel in the pop-up.
first="$(awk -F= '/^\[/{dvr=($0=="[Device.DVR1]")} dvr&&$1=="AlarmScheduleFirst"{print $2}' \
  "$root/platform/standins/netsdk_sim/SimDevices.ini")"
cp "$scratch/preview.xml" "$scratch/User/admin/preview.xml"
OVX_BACKUP_PORT="$((20000 + RANDOM % 20000))" XDG_RUNTIME_DIR="$scratch" \
  "$scratch/bin/ovxclient" >"$out/client-alarm.log" 2>&1 &
client=$!
wait_window "$client" 120
sleep "$((${first:-30} + settle))"
shot alarm-popup.png
stop_client

# The same alarm while the operator answers a dialog (Devices, the Front DVR
# row, Modify): the pop-up comes up below the dialog, which stays in front.
# The recorder's first alarm comes 15 s after its log-in here (a copy of the
# stand-ins' device file); the clicks are at the default layout's places.
sed -e '/^\[Device\.DVR1\]/,/^\[/s/^AlarmScheduleFirst=.*/AlarmScheduleFirst=15/' \
  "$root/platform/standins/netsdk_sim/SimDevices.ini" >"$scratch/SimDevices.ini"
OVX_NETSDK_SIM_DEVICES="$scratch/SimDevices.ini" OVX_BACKUP_PORT="$((20000 + RANDOM % 20000))" \
  XDG_RUNTIME_DIR="$scratch" "$scratch/bin/ovxclient" >"$out/client-alarm-dialog.log" 2>&1 &
client=$!
wait_window "$client" 120
xdotool mousemove $((win_x + 313)) $((win_y + 53)) click 1      # the Devices tab
sleep 1
xdotool mousemove $((win_x + 60)) $((win_y + 161)) click 1      # the Front DVR row
sleep 0.5
xdotool mousemove $((win_x + 152)) $((win_y + 110)) click 1     # Modify
sleep "$((15 + settle))"
shot alarm-over-dialog.png
stop_client

# 4. Pages after an operator's steps, from the whole-client tests' runs.
pages
