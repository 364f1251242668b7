#!/usr/bin/env bash
# Edits a recording with the real program on a private X server, as a person would: open a
# project, go to the Edit page, browse with thumbnails and the arrow keys, delete a frame and
# undo it, delete another, drag a cursor, change its type, click, duration and title and apply,
# hide a cursor, duplicate a frame, delete every duplicate, edit a frame in another program (a
# stand-in that inverts its colours), set the position and duration of a range in the batch
# tiles editor, save the project under a new name and generate the animation. Then the saved
# project is checked frame by frame with tesselink-cli, and the animation against the one that
# tesselink-cli makes of the saved project. Screenshots of the steps are left in the artifact
# folder (nothing compares them).
# Usage: desktop_edit.sh TESSELINK TESSELINK_CLI FAKE_PICTURE_EDITOR ARTIFACT_DIR
set -euo pipefail
app=$1
cli=$2
fake_editor=$3
artifacts=$4
mkdir -p "$artifacts"

label="desktop edit test"
# shellcheck source=tests/app/desktop_helpers.sh
source "$(dirname "$0")/desktop_helpers.sh"

# click X Y [MODIFIER]: a click at client coordinates of the main window.
click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  if [ -n "${3:-}" ]; then
    xdotool keydown "$3" click 1 keyup "$3"
  else
    xdotool click 1
  fi
  sleep 0.2
}
# type_into X Y TEXT: replaces the text of the field at client coordinates X Y.
type_into() {
  click "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 2 "$3"
}
# context_menu ENTRY: chooses the ENTRY-th entry (1, 2, 3) of the frame picture's menu.
context_menu() {
  xdotool mousemove --window "$window" "$((view_x + 20))" "$((view_y + 20))"
  sleep 0.2
  xdotool click 3
  sleep 0.5
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  sleep 0.3
}
# frame_field MANIFEST INDEX EXPRESSION: a Python expression on frame INDEX (f) of a manifest.
frame_field() {
  python3 -c "import json,sys; f=json.load(open(sys.argv[1]))['frames'][int(sys.argv[2])]; print($3)" \
    "$1" "$2"
}
# pixels MANIFEST INDEX [CONVERT OPTION]: a digest of the pixels of a frame's picture.
pixels() {
  local picture
  picture="$(dirname "$1")/$(frame_field "$1" "$2" "f['image']")"
  convert "$picture" -depth 8 ${3:-} rgb:- | md5sum | cut -d' ' -f1
}
expect() {
  local got
  got=$(frame_field "$m" "$1" "$2")
  [ "$got" = "$3" ] || fail "frame $1: $2 is $got, not $3"
}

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

# Twelve frames of 320 x 240, small enough to be seen whole on the page: a bar that grows and
# the frame's number; the cursor moves right. The last two frames repeat each other (picture
# and cursor), as a recording of a pause does.
mkdir -p "$work/sample"
entries=()
for i in $(seq 0 11); do
  n=$((i < 11 ? i : 10))
  name=$(printf 'f%02d.png' "$i")
  [ "$i" -lt 11 ] && convert -size 320x240 xc:'#eef1f5' -fill white -stroke '#c5ccd6' -draw 'rectangle 16,16 304,224' \
    -stroke none -fill '#2f74d8' -draw "rectangle 40,180 $((50 + n * 20)),196" \
    -fill '#1f2a37' -pointsize 28 -draw "text 40,70 'Step $n'" -depth 8 "$work/sample/$name"
  [ "$i" -eq 11 ] && cp "$work/sample/f10.png" "$work/sample/$name"
  title=""
  [ "$i" -eq 0 ] && title=',"title":"Start"'
  duration=$((i < 11 ? 200 : 400))
  entries+=("{\"image\":\"$name\",\"duration\":$duration$title,\"cursor\":{\"x\":$((60 + n * 15)),\"y\":120,\"type\":\"Arrow\",\"down\":false}}")
done
(IFS=,; echo "{\"frames\":[${entries[*]}]}") >"$work/sample/manifest.json"
"$cli" pack "$work/sample" -o "$work/sample.tln" >/dev/null
"$cli" unpack "$work/sample.tln" -o "$work/original" >/dev/null
mkdir -p "$work/out"

# -demo keeps the window at its size, so that the controls stay where this script clicks.
"$app" -demo >"$work/app.log" 2>&1 &
pids+=($!)
wait_for 30 visible_window "$program_title" || fail "the window did not appear"
window=$(visible_window "$program_title")
sleep 0.5
# Where the frame picture's top-left corner is in the window, and the strip's thumbnails.
view_x=237
view_y=87
thumbnail_x() { echo $((25 + 88 * $1 + 42)); }
thumbnail_y=456

click 42 39
answer_file_dialog "Open a previously exported project" "$work/sample.tln"
sleep 1
click 251 39 # "Edit"
sleep 3
shot 1-edit-page

# Browse: thumbnail 1, then the arrow to frame 2; delete it, take it back, delete frame 3.
click "$(thumbnail_x 1)" "$thumbnail_y"
xdotool key Right Delete
sleep 0.3
shot 2-deleted
xdotool key ctrl+z
sleep 0.3
xdotool key Right Delete
sleep 0.3
shot 3-undone-and-deleted-another

# Frame 3 (the former frame 4): its cursor dragged from (120, 120) to (200, 60); the type
# "Link", clicked, a duration and a title, applied.
xdotool mousemove --window "$window" $((view_x + 120)) $((view_y + 120)) mousedown 1
for step in $(seq 1 8); do
  sleep 0.05
  xdotool mousemove --window "$window" $((view_x + 120 + step * 10)) $((view_y + 120 - step * 15 / 2))
done
xdotool mouseup 1
sleep 0.3
click 104 206 # the cursor type list
sleep 0.3
xdotool type --delay 20 "Link"
xdotool key Return
click 113 232 # "clicked"
type_into 150 286 "777"
type_into 150 332 "Edited chapter"
click 104 367 # "Apply settings"
shot 4-applied

# Frame 4: no cursor.
xdotool key Right
sleep 0.3
click 38 232 # "visible"
click 104 367

# Frame 5 duplicated; the strip is rebuilt a moment later. Then every duplicate goes: the copy
# and the last frame, which repeats the one before it.
xdotool key Right
sleep 0.3
context_menu 2
sleep 2
shot 5-duplicated
context_menu 3
sleep 0.5

# Frame 2 (Home, then two to the right; the duplicates went with frame 5 still on view) edited
# in another program, from the frame picture's context menu.
xdotool key Home Right Right
sleep 0.3
context_menu 1
answer_file_dialog "Edit frame with the following program..." "$fake_editor"
sleep 1
shot 6-edited-picture

# On to frame 6; Shift-click thumbnail 4: the batch tiles editor for frames 4 to 6, which get
# the cursor position (100, 50) and the duration 250.
xdotool key Right Right Right Right
sleep 0.3
click "$(thumbnail_x 4)" "$thumbnail_y" shift
wait_for 20 visible_window '^Batch tiles editor$' || fail "the batch tiles editor did not open"
batch=$(visible_window '^Batch tiles editor$')
sleep 0.3
batch_type() {
  xdotool mousemove --window "$batch" "$1" "$2" click 1
  xdotool key ctrl+a
  xdotool type --delay 2 "$3"
}
batch_type 181 114 100
batch_type 231 114 50
xdotool mousemove --window "$batch" 338 114 click 1
batch_type 225 231 250
xdotool mousemove --window "$batch" 338 231 click 1
sleep 0.3
shot 7-batch-editor
# Escape closes it: the capture hotkey leaves Escape to the dialogs while no capture runs.
xdotool key Escape
wait_for 20 no_visible_window '^Batch tiles editor$' || fail "Escape did not close the batch tiles editor"

# Save under a new name; the message that says so is closed.
click 86 39
answer_file_dialog "Save project file as..." "$work/edited.tln"
wait_for 60 test -s "$work/edited.tln" || fail "the project was not saved"
wait_for 20 test "$(xdotool search --onlyvisible --name "$program_title" | wc -l)" -ge 2 ||
  fail "no message after saving"
sleep 0.3
xdotool key Return
wait_for 20 test "$(xdotool search --onlyvisible --name "$program_title" | wc -l)" -eq 1 ||
  fail "the message did not close"

# Generate the animation from the Generate page; the page opens in the browser.
click 346 39
sleep 0.5
click 340 493
answer_file_dialog "Save animation file as..." "$work/out/anim.html"
wait_for 120 test -s "$work/browser.log" || fail "the page was not opened in the browser"
shot 8-generated

# The saved project holds every change, and only those. Original frames 0 to 11 became
# 0 1 2* 4 5 6 7 8 9 10: 3 deleted (2 deleted and taken back), the copy of 6 and the
# repeated 11 gone, 2 edited in the other program.
"$cli" unpack "$work/edited.tln" -o "$work/edited" >/dev/null
m="$work/edited/manifest.json"
o="$work/original/manifest.json"
count=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['frames']))" "$m")
[ "$count" -eq 10 ] || fail "the saved project has $count frames, not 10"
originals=(0 1 2 4 5 6 7 8 9 10)
for i in "${!originals[@]}"; do
  if [ "$i" -eq 2 ]; then
    [ "$(pixels "$m" 2)" = "$(pixels "$o" 2 -negate)" ] ||
      fail "frame 2 is not the original frame 2 with inverted colours"
  else
    [ "$(pixels "$m" "$i")" = "$(pixels "$o" "${originals[i]}")" ] ||
      fail "frame $i is not the original frame ${originals[i]}"
  fi
done
expect 0 "f.get('title','')" "Start"
expect 3 "(f['cursor']['x'], f['cursor']['y'])" "(200, 60)"
expect 3 "f['cursor']['type']" "Link"
expect 3 "f['cursor']['down']" "True"
expect 3 "f['duration']" 777
expect 3 "f.get('title','')" "Edited chapter"
# A frame without a cursor is saved with the position of the cursor before it.
expect 4 "(f['cursor']['type'], f['duration'])" "('None', 250)"
for i in 5 6; do
  expect "$i" "(f['cursor']['x'], f['cursor']['y'], f['duration'])" "(100, 50, 250)"
done
expect 7 "(f['cursor']['x'], f['cursor']['y'], f['duration'])" "(180, 120, 200)"
expect 2 "(f['cursor']['x'], f['cursor']['y'], f['cursor']['type'], f['duration'])" \
  "(90, 120, 'Arrow', 200)"
expect 8 "(f['cursor']['x'], f['cursor']['y'], f['duration'])" "(195, 120, 200)"
# The last frame repeated it: deleting the repeat gave its time to the frame kept.
expect 9 "f['duration']" 600

# The animation is the one made of the saved project, with its changes: the chapter title,
# the edited picture, the durations.
id=$(sed -n 's/^Tesselink_id = "\([0-9A-F]*\)";\r*$/\1/p' "$work/out/anim.js")
title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$work/out/anim.html")
[ -n "$id" ] || fail "the animation script has no id"
grep -q 'Edited chapter' "$work/out/anim.js" || fail "the chapter title is not in the animation"
"$cli" generate "$work/edited.tln" -o "$work/reference/anim.html" --id "$id" --title "$title" \
  --quiet
for f in anim.js anim.png; do
  cmp -s "$work/out/$f" "$work/reference/$f" ||
    fail "$f differs from the animation of the saved project"
done
echo "desktop edit test: passed; screenshots in $artifacts"
