#!/usr/bin/env bash
# Starts the real program on a private X server and uses it as a person would: open a project
# file, generate the animation, save the project under a new name, quit. Screenshots of each
# step are left in the artifact folder (nothing compares them).
# Usage: desktop_end_to_end.sh TESSELINK TESSELINK_CLI ARTIFACT_DIR
set -euo pipefail
app=$1
cli=$2
artifacts=$3
mkdir -p "$artifacts"

label="desktop test"
# shellcheck source=tests/app/desktop_helpers.sh
source "$(dirname "$0")/desktop_helpers.sh"

# click X Y: a click at client coordinates of the main window.
click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  xdotool click 1
}

# A private X server with a window manager, and a private environment.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
# The default browser: notes the page it is given.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >> "%s/browser.log"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
unset BROWSER

# A small recording: a window whose progress bar grows, with a moving cursor and a chapter.
mkdir -p "$work/sample"
frames=()
for i in $(seq 0 15); do
  name=$(printf 'f%02d.png' "$i")
  convert -size 640x400 xc:'#eef1f5' -fill white -stroke '#c5ccd6' -draw 'rectangle 40,40 600,360' \
    -stroke none -fill '#2f74d8' -draw "rectangle 80,300 $((80 + i * 30)),320" \
    -fill '#1f2a37' -draw "rectangle 80,80 $((200 + (i % 4) * 60)),96" "$work/sample/$name"
  title=""
  [ "$i" -eq 0 ] && title=',"title":"Start"'
  [ "$i" -eq 8 ] && title=',"title":"Halfway"'
  frames+=("{\"image\":\"$name\",\"duration\":160$title,\"cursor\":{\"x\":$((100 + i * 25)),\"y\":$((250 - i * 5)),\"type\":\"Arrow\",\"down\":false}}")
done
(IFS=,; echo "{\"frames\":[${frames[*]}]}") >"$work/sample/manifest.json"
"$cli" pack "$work/sample" -o "$work/sample.tln" >/dev/null
mkdir -p "$work/out"

"$app" -demo >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 visible_window "$program_title" || fail "the window did not appear"
window=$(visible_window "$program_title")
sleep 0.5
shot 1-capture-page

# settled_shot FILE: a screenshot once the screen has stopped changing (at most 10 s).
settled_shot() {
  import -window root "$1"
  for _ in $(seq 20); do
    sleep 0.5
    import -window root "$work/settling.png"
    [ "$(compare -metric AE "$1" "$work/settling.png" null: 2>&1 || true)" = 0 ] && return
    mv "$work/settling.png" "$1"
  done
}
# answer_and_look_while_busy X Y TITLE PATH WATCHED read|created NAME: clicks the button at X Y
# that opens the file dialog TITLE and answers it with PATH, freezes the program the moment it
# starts on the file (WATCHED opened, or something created in the folder WATCHED) and looks at
# the screen then: where the dialog was, nothing of the dialog's picture may remain (a program
# that reads or writes before it paints again leaves it there for as long as the file takes).
answer_and_look_while_busy() {
  local title=$3 watch_log="$work/$7-watch.log"
  settled_shot "$work/$7-before.png"
  click "$1" "$2"
  wait_for 20 visible_window "^$title\$" || fail "the dialog \"$title\" did not appear"
  local dialog
  dialog=$(visible_window "^$title\$")
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 2 "$4"
  sleep 0.3
  import -window root "$work/$7-dialog.png"
  python3 "$(dirname "$0")/stop_at_file_work.py" "$app_pid" "$5" "$6" >"$watch_log" 2>&1 &
  local watcher=$!
  pids+=($watcher)
  wait_for 10 grep -q watching "$watch_log" || fail "the file watch did not start"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  local area="$X $Y $WIDTH $HEIGHT"
  xdotool key Return
  wait "$watcher" || fail "the program did not start on $5: $(cat "$watch_log")"
  no_visible_window "^$title\$" || { kill -CONT "$app_pid"; fail "the dialog was still open"; }
  sleep 0.5  # what the program sent before it stopped reaches the screen
  import -window root "$artifacts/$7.png"
  kill -CONT "$app_pid"
  # A pixel the dialog left behind differs from the screen before the dialog and is the
  # dialog's own; what the window shows while busy (a progress bar) is neither.
  local verdict
  verdict=$(/usr/bin/python3 - "$work/$7-before.png" "$work/$7-dialog.png" "$artifacts/$7.png" $area <<'PY'
import sys
from PIL import Image
x, y, w, h = (int(v) for v in sys.argv[4:8])
box = (max(x, 0), max(y, 0), x + w, y + h)
before, dialog, busy = (Image.open(p).convert("RGB").crop(box).getdata() for p in sys.argv[1:4])
left = sum(1 for b, d, now in zip(before, dialog, busy) if now != b and now == d)
print(left, w * h)
PY
  )
  read -r left total <<<"$verdict"
  ((left * 1000 <= total)) ||
    fail "while working on $4 the screen kept $left of the dialog's $total pixels (see $7.png)"
  echo "$label: painted while working on $(basename "$4") ($left of the dialog's $total pixels left)"
}

# Open the project with the top bar's open button; while it is read, the window is painted.
answer_and_look_while_busy 42 39 "Open a previously exported project" "$work/sample.tln" \
  "$work/sample.tln" read 2-painted-while-opening
sleep 0.5
shot 2b-generate-page

# Generate the animation; the page opens in the browser.
click 340 493
answer_file_dialog "Save animation file as..." "$work/out/anim.html"
shot 3-generating
wait_for 120 test -s "$work/browser.log" || fail "the page was not opened in the browser"
sleep 0.5
shot 4-generated
for f in anim.html anim-AllInOnePage.html anim.js anim.png tesselink.js; do
  [ -s "$work/out/$f" ] || fail "$f was not written"
done
grep -qE 'data-js="anim\.js\?v=[0-9a-f]+" src="tesselink\.js\?v=[0-9a-f]+"' "$work/out/anim.html" || fail "no embed tag"
grep -q '<title>sample</title>' "$work/out/anim.html" || fail "the title is not the project's"
grep -q "$work/out/anim.html" "$work/browser.log" || fail "the browser got another page"

# The Edit page.
click 251 39
sleep 0.5
shot 5-edit-page

# Save the project under a new name, painted while it is written; the message says so.
mkdir -p "$work/saved"
answer_and_look_while_busy 86 39 "Save project file as..." "$work/saved/renamed.tln" \
  "$work/saved" created 5b-painted-while-saving
wait_for 60 test -s "$work/saved/renamed.tln" || fail "the project was not saved"
wait_for 20 windows_named "$program_title" -ge 2 || fail "no message after saving"
sleep 0.3
shot 6-saved-message
xdotool key Return
wait_for 20 windows_named "$program_title" -eq 1 || fail "the message did not close"
"$cli" info "$work/saved/renamed.tln" | grep -q 'Frames: 16' || fail "the saved project is not whole"

# Quit with "Exit": nothing is unsaved, so no question; the working folder goes.
click 617 39
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
! compgen -G "$XDG_RUNTIME_DIR/tesselink-*" >/dev/null || fail "the working folder was left behind"
echo "desktop test: passed; screenshots in $artifacts"
