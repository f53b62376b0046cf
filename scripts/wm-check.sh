#!/usr/bin/env bash
# Runs the client under a window manager (openbox on a virtual display of its
# own, scripts/under-wm.sh) and checks what the manager changes: where
# windows and drop-down lists open, and who has the keyboard.
#   scripts/wm-check.sh [output folder] [sessions]    defaults: ./wm-check, 3
# Each session starts the built client (OVX_BUILD_DIR, default build/) on a
# scratch copy of its data whose Front DVR raises its first alarm a few
# seconds after its log-in (a copy of the stand-ins' device file), then:
# 1. the operator types in the device search field of the Monitor page while
#    the alarm brings the pop-up: the pop-up opens over the main window, the
#    main window keeps the keyboard and the field gets every key; Alt+Tab
#    gives the pop-up the keyboard, and Escape then reaches it (it closes);
# 2. on the Business page's alarm linkage, the alarm type list opens at its
#    box, and so does the device list of the add-source dialog;
# 3. the Playback tab opens the playback window over the main window, and
#    its recording-type list opens at its box;
# 4. the Users page's Add shows the user card, whose type list opens at its
#    box.
# The clicks are at the default layout's places. Prints a PASS or FAIL line
# per check, saves pictures and each client's output in the folder, and ends
# with 1 when a check failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${OVX_UNDER_WM:-}" ]; then
  exec env OVX_UNDER_WM=1 "$root/scripts/under-wm.sh" "$0" "$@"
fi
build="${OVX_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-wm-check}" && cd "${1:-wm-check}" && pwd)"
sessions="${2:-3}"
first_alarm=12   # seconds after the recorder's log-in

if [ ! -x "$build/bin/ovxclient" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target ovxclient
fi
. "$root/scripts/client-tree.sh"

failures=0
check() {   # condition (0/1), text
  if [ "$1" -eq 1 ]; then echo "PASS: $2"; else echo "FAIL: $2"; failures=$((failures + 1)); fi
}

client=""
scratch=""
stop_client() {
  if [ -n "$client" ]; then
    kill -TERM "$client" 2>/dev/null || true
    for _ in $(seq 1 150); do kill -0 "$client" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$client" 2>/dev/null || true
  fi
  client=""
  [ -n "$scratch" ] && rm -rf "$scratch"
  scratch=""
}
trap stop_client EXIT

windows() { xdotool search --onlyvisible --pid "$client" 2>/dev/null | sort || true; }
# The geometry of a window: sets X Y WIDTH HEIGHT.
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }

# Waits up to $2 seconds for a visible window of the client $3 pixels wide
# ("" for the widest of at least 800) and sets found, X, Y, WIDTH, HEIGHT.
wait_window() {
  local name="$1" deadline=$((SECONDS + $2)) width="$3" id best bestw
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$client" 2>/dev/null || { echo "the client ended early" >&2; return 1; }
    best="" bestw=0
    for id in $(windows); do
      geometry "$id"
      if [ -n "$width" ]; then
        [ "$WIDTH" -eq "$width" ] && { best="$id"; break; }
      elif [ "$WIDTH" -ge 800 ] && [ "$WIDTH" -gt "$bestw" ]; then best="$id"; bestw="$WIDTH"; fi
    done
    if [ -n "$best" ]; then found="$best"; geometry "$best"; return 0; fi
    sleep 0.3
  done
  echo "no $name appeared" >&2
  return 1
}

# The client's visible window other than the main window of that size.
window_sized() {
  local id
  for id in $(windows); do
    [ "$id" = "$main" ] && continue
    geometry "$id"
    [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ] && { echo "$id"; return 0; }
  done
  return 0
}

# Waits up to $1 seconds until `$2` succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ]; do eval "$2" && return 0; sleep 0.2; done
  return 1
}

# Clicks the box at x y (relative to the window at wx wy) and checks that the
# list that opens stands at the box: the click lies inside the list or just
# above it. $4 names the list, $5 a picture to save with the list open.
list_at_box() {
  local x=$(($1 + wx)) y=$(($2 + wy)) name="$3" shot="${4:-}" before id area best="" bestarea=0
  before="$(windows)"
  xdotool mousemove "$x" "$y" click 1
  wait_for 5 '[ "$(windows)" != "$before" ]' || true
  sleep 0.5
  for id in $(windows); do
    grep -qx "$id" <<<"$before" && continue
    geometry "$id"
    area=$((WIDTH * HEIGHT))
    if [ "$area" -gt "$bestarea" ]; then best="$id"; bestarea="$area"; fi
  done
  if [ -z "$best" ]; then
    check 0 "the $name opens (nothing opened at $x,$y)"
  else
    geometry "$best"
    local inside=0
    if [ "$x" -ge "$((X - 5))" ] && [ "$x" -le "$((X + WIDTH + 5))" ] \
       && [ "$y" -ge "$((Y - 60))" ] && [ "$y" -le "$((Y + HEIGHT + 5))" ]; then inside=1; fi
    check "$inside" "the $name opens at its box (clicked at $x,$y; the list at $X,$Y ${WIDTH}x$HEIGHT)"
    [ -n "$shot" ] && /usr/bin/import -window root "$out/$shot"
  fi
  xdotool key Escape
  sleep 0.5
}

for session in $(seq 1 "$sessions"); do
  echo "== session $session"
  scratch="$(mktemp -d)"
  client_tree "$build" "$scratch"
  sed -e '/^\[Device\.DVR1\]/,/^\[/s/^AlarmScheduleFirst=.*/AlarmScheduleFirst='"$first_alarm"'/' \
    "$root/platform/standins/netsdk_sim/SimDevices.ini" >"$scratch/SimDevices.ini"
  OVX_NETSDK_SIM_DEVICES="$scratch/SimDevices.ini" OVX_BACKUP_PORT="$((20000 + RANDOM % 20000))" \
    XDG_RUNTIME_DIR="$scratch" "$scratch/bin/ovxclient" >"$out/client-$session.log" 2>&1 &
  client=$!
  if ! wait_window "main window" 120 ""; then check 0 "the main window comes up"; stop_client; continue; fi
  main="$found" wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  echo "main window at $wx,$wy ${ww}x$wh"
  sleep 1

  # 1. Typing in the device search field while the alarm brings the pop-up.
  xdotool mousemove $((wx + 864)) $((wy + 103)) click 1
  sleep 0.3
  xdotool type --delay 100 "F"
  if wait_window "alarm pop-up" $((first_alarm + 60)) 768; then
    popup="$found"
    sleep 1
    /usr/bin/import -window root "$out/popup-$session.png"
    geometry "$popup"
    over=0
    if [ "$X" -ge $((wx - 50)) ] && [ $((X + WIDTH)) -le $((wx + ww + 50)) ] \
       && [ "$Y" -ge $((wy - 50)) ] && [ $((Y + HEIGHT)) -le $((wy + wh + 50)) ]; then over=1; fi
    check "$over" "the pop-up opens over the main window (at $X,$Y; the main window at $wx,$wy)"
    active="$(xdotool getactivewindow 2>/dev/null || echo 0)"
    check "$([ "$active" = "$main" ] && echo 1 || echo 0)" \
      "the main window keeps the keyboard while the pop-up comes up (active: $active, the main window $main)"
    xdotool type --delay 100 "r"
    printf '' | xclip -selection clipboard
    xdotool key ctrl+a ctrl+c
    typed="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
    check "$([ "$typed" = "Fr" ] && echo 1 || echo 0)" "the keys typed reach the search field (it holds \"$typed\")"
    xdotool key --clearmodifiers alt+Tab
    wait_for 5 '[ "$(xdotool getactivewindow 2>/dev/null)" = "$popup" ]' && reached=1 || reached=0
    check "$reached" "Alt+Tab gives the pop-up the keyboard"
    xdotool key Escape
    wait_for 5 '! windows | grep -qx "$popup"' && closed=1 || closed=0
    check "$closed" "Escape then reaches the pop-up: it closes"
    if [ "$closed" -eq 0 ]; then xdotool windowunmap "$popup" 2>/dev/null || true; fi
  else
    check 0 "the alarm brings the pop-up"
  fi
  timeout 5 xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 0.5

  # 2. The alarm type list of the alarm linkage, and the device list of the
  # add-source dialog.
  xdotool mousemove $((wx + 408)) $((wy + 53)) click 1      # Business
  sleep 1
  xdotool mousemove $((wx + 805)) $((wy + 209)) click 1     # Alarm linkage
  sleep 1
  xdotool mousemove $((wx + 829)) $((wy + 241)) click 1     # the Front DVR's source
  sleep 1
  list_at_box 140 79 "alarm type list"
  xdotool mousemove $((wx + 879)) $((wy + 271)) click 1     # add a source
  sleep 1
  list_at_box 561 291 "add-source dialog's device list"
  xdotool key Escape                                         # the dialog
  sleep 0.5

  # 3. The playback window and its recording-type list.
  xdotool mousemove $((wx + 138)) $((wy + 53)) click 1
  if wait_for 10 'playback="$(window_sized "$ww" "$wh")" && [ -n "$playback" ]'; then
    geometry "$playback"
    check "$([ "$X" -eq "$wx" ] && [ "$Y" -eq "$wy" ] && echo 1 || echo 0)" \
      "the playback window opens over the main window (at $X,$Y; the main window at $wx,$wy)"
    sleep 1
    list_at_box 930 554 "playback window's recording-type list" "playback-list-$session.png"
    xdotool mousemove $((wx + 45)) $((wy + 53)) click 1   # its Monitor tab
    sleep 1
  else
    check 0 "the Playback tab opens the playback window"
  fi

  # 4. The Users page's user card and its type list.
  xdotool mousemove $((wx + 227)) $((wy + 53)) click 1
  sleep 1
  xdotool mousemove $((wx + 776)) $((wy + 637)) click 1   # Add
  sleep 1
  list_at_box 585 522 "Users page's type list" "drop-down-list-wm-$session.png"
  stop_client
done

echo "$failures failed"
[ "$failures" -eq 0 ]
