#!/usr/bin/env bash
# Edits a recording with the real program on a private X server, as a person would: open the
# sample project, go to the Edit page, browse with the arrow keys, delete a frame and undo it,
# delete another, change a duration and a title, edit a frame in another program (a stand-in
# that inverts its colours), set the duration of a range in the batch tiles editor, save the
# project under a new name; then check the saved project with tesselink-cli. Screenshots of the
# steps are left in the artifact folder (nothing compares them).
# Usage: desktop_edit.sh TESSELINK TESSELINK_CLI FAKE_PICTURE_EDITOR ARTIFACT_DIR
set -euo pipefail
app=$1
cli=$2
fake_editor=$3
artifacts=$4
mkdir -p "$artifacts"

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "desktop edit test: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/failure.png" 2>/dev/null || true
  [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

visible_window() { xdotool search --onlyvisible --name "$1" | head -1 | grep .; }
no_visible_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
shot() {
  import -window root "$artifacts/$1.png"
  echo "desktop edit test: ${SECONDS}s $1"
}
# click X Y [MODIFIER]: a click at client coordinates of the main window.
click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  if [ -n "${3:-}" ]; then
    xdotool keydown "$3" click 1 keyup "$3"
  else
    xdotool click 1
  fi
}
# type_into X Y TEXT: replaces the text of the field at client coordinates X Y.
type_into() {
  click "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 2 "$3"
}
# answer_file_dialog TITLE PATH: types the path into the file dialog and confirms.
answer_file_dialog() {
  wait_for 20 visible_window "^$1\$" || fail "the dialog \"$1\" did not appear"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 2 "$2"
  xdotool key Return
  wait_for 20 no_visible_window "^$1\$" || fail "the dialog \"$1\" did not close"
}
# frame_field MANIFEST INDEX EXPRESSION: a Python expression on frame INDEX (f) of a manifest.
frame_field() {
  python3 -c "import json,sys; f=json.load(open(sys.argv[1]))['frames'][int(sys.argv[2])]; print($3)" \
    "$1" "$2"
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

"$cli" sample -o "$work/sample" >/dev/null
"$cli" pack "$work/sample/manifest.json" -o "$work/sample.tln" >/dev/null
frames=$("$cli" info "$work/sample.tln" | sed -n 's/^Frames: //p')
[ "$frames" -gt 8 ] || fail "the sample has too few frames"

# -demo keeps the window at its size, so that the controls stay where this script clicks.
"$app" -demo >"$work/app.log" 2>&1 &
pids+=($!)
wait_for 30 visible_window '^tesselink$' || fail "the window did not appear"
window=$(visible_window '^tesselink$')
sleep 0.5
click 42 39
answer_file_dialog "Open a previously exported project" "$work/sample.tln"
click 251 39  # "Edit"
sleep 2.5
shot 1-edit-page

# Browse to frame 2, delete it, take it back, delete frame 3 instead.
xdotool key Right Right Delete
sleep 0.3
shot 2-deleted
xdotool key ctrl+z
sleep 0.3
xdotool key Right Delete
sleep 0.3
shot 3-undone-and-deleted-another

# Frame 3 (the former frame 4): a duration and a title, applied.
type_into 150 302 "777"
type_into 150 329 "Edited chapter"
click 103 370
sleep 0.3
shot 4-applied

# Frame 3 edited in another program, from the frame picture's context menu.
xdotool mousemove --window "$window" 420 200
sleep 0.2
xdotool click 3
sleep 0.5
xdotool key Down Return
answer_file_dialog "Edit frame with the following program..." "$fake_editor"
sleep 1
shot 5-edited-picture

# On to frame 4; Shift-click thumbnail 7: the batch tiles editor for frames 4 to 7, all of them
# get the duration 250.
xdotool key Right
sleep 0.3
click $((25 + 88 * 7 + 40)) 452 shift
wait_for 20 visible_window '^FormBatchEdit$' || fail "the batch tiles editor did not open"
batch=$(visible_window '^FormBatchEdit$')
sleep 0.3
shot 6-batch-editor
xdotool mousemove --window "$batch" 225 231 click 1
xdotool key ctrl+a
xdotool type --delay 2 "250"
xdotool mousemove --window "$batch" 338 231 click 1
sleep 0.3
xdotool key Escape
wait_for 20 no_visible_window '^FormBatchEdit$' || fail "the batch tiles editor did not close"

# Save under a new name.
click 86 39
answer_file_dialog "Save project file as..." "$work/edited.tln"
wait_for 60 test -s "$work/edited.tln" || fail "the project was not saved"
sleep 0.5
shot 7-saved
xdotool key Return

# The saved project holds every change, and only those.
"$cli" unpack "$work/edited.tln" -o "$work/edited" >/dev/null
"$cli" unpack "$work/sample.tln" -o "$work/original" >/dev/null
m="$work/edited/manifest.json"
o="$work/original/manifest.json"
count=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['frames']))" "$m")
[ "$count" -eq $((frames - 1)) ] || fail "the saved project has $count frames, not $((frames - 1))"
[ "$(frame_field "$m" 3 "f.get('title','')")" = "Edited chapter" ] || fail "the title was not kept"
[ "$(frame_field "$m" 3 "f['duration']")" = 777 ] || fail "frame 3 has not the duration 777"
for i in 4 5 6 7; do
  [ "$(frame_field "$m" "$i" "f['duration']")" = 250 ] || fail "frame $i has no duration 250"
done
[ "$(frame_field "$m" 8 "f['duration']")" = "$(frame_field "$o" 9 "f['duration']")" ] ||
  fail "frame 8 changed"
# Frame 2 is the original frame 2 (its deletion was undone); frame 3 is the original frame 4,
# with inverted colours.
cmp -s "$work/edited/$(frame_field "$m" 2 "f['image']")" \
  "$work/original/$(frame_field "$o" 2 "f['image']")" || fail "frame 2 is not the original one"
if cmp -s "$work/edited/$(frame_field "$m" 3 "f['image']")" \
  "$work/original/$(frame_field "$o" 4 "f['image']")"; then
  fail "frame 3 was not edited in the other program"
fi
echo "desktop edit test: passed; screenshots in $artifacts"
