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

# Open the project with the top bar's open button.
click 42 39
answer_file_dialog "Open a previously exported project" "$work/sample.tln"
sleep 0.5
shot 2-generate-page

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

# Save the project under a new name; the message says so.
click 86 39
answer_file_dialog "Save project file as..." "$work/renamed.tln"
wait_for 60 test -s "$work/renamed.tln" || fail "the project was not saved"
wait_for 20 windows_named "$program_title" -ge 2 || fail "no message after saving"
sleep 0.3
shot 6-saved-message
xdotool key Return
wait_for 20 windows_named "$program_title" -eq 1 || fail "the message did not close"
"$cli" info "$work/renamed.tln" | grep -q 'Frames: 16' || fail "the saved project is not whole"

# Quit with "Exit": nothing is unsaved, so no question; the working folder goes.
click 617 39
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
! compgen -G "$XDG_RUNTIME_DIR/tesselink-*" >/dev/null || fail "the working folder was left behind"
echo "desktop test: passed; screenshots in $artifacts"
