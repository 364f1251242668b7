#!/usr/bin/env bash
# Captures the screen with the real program on a private X server, as a person would: Escape
# typed into another program reaches it while the program is open, start with the button, bring
# a terminal forward during the countdown, move the mouse and click in it, stop with the hotkey
# (Escape, now taken because a capture runs), save the project. The saved frames must be the terminal's
# window (frame included) with the cursor where it was, in the shape it had, and the click.
# Then a capture killed with SIGKILL is offered back at the next start, recovered and saved: it
# holds every frame of its spool. Screenshots of each step are left in the artifact folder.
# Usage: desktop_capture.sh TESSELINK TESSELINK_CLI ARTIFACT_DIR
set -euo pipefail
app=$1
cli=$2
artifacts=$3
mkdir -p "$artifacts"

label="capture test"
# shellcheck source=tests/app/desktop_helpers.sh
source "$(dirname "$0")/desktop_helpers.sh"

fail_details() {
  xwininfo -root -tree 2>/dev/null | grep -E "^     [0-9]|^        0x" | head -20 >&2 || true
  [ -f "$work/xterm.log" ] && sed "s/^/  xterm: /" "$work/xterm.log" >&2
}

# A private X server with a window manager and a cursor theme whose cursors carry names.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
export XCURSOR_THEME=DMZ-White XCURSOR_SIZE=24
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 20 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"

# The window to record: a terminal, whose pointer is the text cursor. The window manager says it
# runs a little before it manages windows; a window mapped in between is never shown, so the
# terminal is started again until it is.
for attempt in 1 2 3 4; do
  (cd "$work" && exec xterm -T capture-target -geometry 60x16+620+260 -bg white -fg black) \
    >"$work/xterm.log" 2>&1 &
  xterm_pid=$!
  if wait_for 8 visible_window '^capture-target$'; then
    pids+=($xterm_pid)
    break
  fi
  kill "$xterm_pid" 2>/dev/null || true
  wait "$xterm_pid" 2>/dev/null || true
  ((attempt < 4)) || fail "the terminal did not appear"
done
terminal=$(visible_window '^capture-target$')

# A program that reads one key press, as an editor or a shell would.
xterm -T key-target -geometry 30x4+40+600 -e sh -c 'stty raw -echo; dd bs=1 count=1 of="$0" 2>/dev/null; sleep 60' "$work/key" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 visible_window '^key-target$' || fail "the key-reading terminal did not appear"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 visible_window "$program_title" || fail "the window did not appear"
window=$(visible_window "$program_title")
sleep 0.5
shot capture-1-page

# While the program is open and idle, Escape belongs to the program in front.
xdotool windowactivate --sync "$(visible_window '^key-target$')"
sleep 0.3
xdotool key Escape
wait_for 10 test -s "$work/key" || fail "Escape did not reach the program in front"
[ "$(od -An -tx1 "$work/key" | tr -d ' ')" = 1b ] || fail "another key than Escape arrived"
no_visible_window '^Start capture in' || fail "Escape started a capture"

# "Start capture" starts the countdown: the window goes, the notice comes.
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 340 492
sleep 0.2
xdotool click 1
wait_for 10 xdotool search --name '^Start capture in [1-5]s$' || fail "no countdown in the window title"
wait_for 10 no_visible_window '^Start capture in' || fail "the window was not minimised"
xdotool windowactivate --sync "$terminal"
xdotool mousemove 700 330
sleep 0.8
shot capture-2-countdown

# After the countdown: the title says how to stop; work in the terminal.
wait_for 15 xdotool search --name '^Hit Escape to stop$' || fail "the capture did not start"
sleep 0.5
xdotool mousemove 760 350
sleep 0.5
# A click as long as a person's (the button poll looks every 8 ms).
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
sleep 0.4
xdotool type --delay 60 'echo captured'
xdotool key Return
shot capture-3-capturing
xdotool mousemove 820 380
sleep 0.6

# The start/stop hotkey ends it: the window is back on the Edit page.
xdotool key Escape
wait_for 20 visible_window "$program_title" || fail "the window did not come back"
window=$(visible_window "$program_title")
sleep 1.5
shot capture-4-edit-page

# The terminal's rectangle, frame included, as the window manager tells it.
info=$(xwininfo -id "$terminal")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
read -r left right top bottom < <(xprop -id "$terminal" _NET_FRAME_EXTENTS |
  sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)/\1 \2 \3 \4/p')
frame_x=$((X - left))
frame_y=$((Y - top))
frame_w=$((WIDTH + left + right))
frame_h=$((HEIGHT + top + bottom))

# Save the project with the save button, then read it back with the command-line tool.
xdotool mousemove --window "$window" 86 39
sleep 0.2
xdotool click 1
wait_for 20 visible_window '^Save project file as...$' || fail "no save dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 2 "$work/captured.tln"
xdotool key Return
wait_for 60 test -s "$work/captured.tln" || fail "the project was not saved"
wait_for 20 windows_named "$program_title" -ge 2 || fail "no message after saving"
xdotool key Return
wait_for 20 windows_named "$program_title" -eq 1 || fail "the message did not close"
"$cli" unpack "$work/captured.tln" -o "$work/frames" >/dev/null

python3 - "$work/frames" "$frame_x" "$frame_y" "$frame_w" "$frame_h" <<'PY' || fail "the frames are not the terminal's"
import json, struct, sys
folder, fx, fy, fw, fh = sys.argv[1], *map(int, sys.argv[2:])
frames = json.load(open(folder + "/manifest.json"))["frames"]
assert len(frames) >= 8, f"only {len(frames)} frames"
for f in frames:
    with open(folder + "/" + f["image"], "rb") as png:
        width, height = struct.unpack(">II", png.read(24)[16:24])
    assert (width, height) == (fw, fh), f"{f['image']} is {width}x{height}, not {fw}x{fh}"
spots = [(f["cursor"]["x"] + fx, f["cursor"]["y"] + fy) for f in frames]
types = {f["cursor"]["type"] for f in frames}
# The pointer stood at these screen points while the terminal was recorded, in the text shape.
for point in [(760, 350), (820, 380)]:
    assert point in spots, f"no frame with the pointer at {point}: {sorted(set(spots))}"
assert "Select" in types, f"the terminal's text cursor is missing: {types}"
assert any(f["cursor"]["down"] for f in frames), "the click is missing"
durations = [f["duration"] for f in frames[:-1]]
# The grab times at the 160 ms interval: a late tick makes one frame longer and the next shorter.
assert all(0 < d <= 2000 for d in durations), f"durations {durations}"
assert 140 <= sum(durations) / len(durations) <= 300, f"durations {durations}"
print(f"capture test: {len(frames)} frames of {fw}x{fh}, cursor types {sorted(types)}")
PY

# The pictures are the terminal's: mostly its white background, not black frames.
last=$(ls "$work/frames"/*.png | tail -1)
cp "$last" "$artifacts/capture-5-last-frame.png"
mean=$(convert "$last" -colorspace Gray -format '%[fx:mean]' info:)
python3 -c "import sys; sys.exit(0 if float('$mean') > 0.6 else 1)" ||
  fail "the last frame is too dark for the terminal (mean $mean)"

# Quit with "Exit": the project is saved, so no question.
xdotool mousemove --window "$window" 617 39
sleep 0.2
xdotool click 1
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# The saved recording left no spool behind.
spools="$HOME/.local/state/tesselink/recordings"
[ -z "$(ls -A "$spools" 2>/dev/null)" ] || fail "the saved recording left a spool: $(ls "$spools")"

# A capture killed with SIGKILL in the middle: the next start offers the recording back.
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 visible_window "$program_title" || fail "the window did not appear again"
window=$(visible_window "$program_title")
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 340 492
sleep 0.2
xdotool click 1
wait_for 10 no_visible_window '^Start capture in' || fail "the window was not minimised"
xdotool windowactivate --sync "$terminal"
wait_for 15 xdotool search --name '^Hit Escape to stop$' || fail "the second capture did not start"
for point in "700 300" "740 320" "780 340" "820 360"; do
  xdotool mousemove $point
  sleep 0.6
done
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null || true
journals=("$spools"/*.journal)
[ ${#journals[@]} -eq 1 ] && [ -s "${journals[0]}" ] || fail "no spool after the kill: $(ls -A "$spools")"
id=$(basename "${journals[0]}" .journal)
# What the spool holds, written out by the command-line tool from a copy of it.
mkdir -p "$work/copy/tesselink"
cp -r "$spools" "$work/copy/tesselink/"
XDG_STATE_HOME="$work/copy" "$cli" recover "$id" -o "$work/expected" >/dev/null ||
  fail "the command-line tool could not recover the copy of the spool"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 windows_named "$program_title" -ge 2 || fail "no question about the interrupted recording"
sleep 0.5
shot capture-6-recovery-question
# The question is the smaller of the two windows with the program's title; Return is its Recover.
question=$(for w in $(xdotool search --onlyvisible --name "$program_title"); do
  echo "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') $w"
done | sort -n | head -1 | cut -d' ' -f2)
xdotool windowactivate --sync "$question"
xdotool key Return
wait_for 20 windows_named "$program_title" -eq 1 || fail "the question did not close"
window=$(visible_window "$program_title")
sleep 1
shot capture-7-recovered-edit-page
[ -f "${journals[0]}" ] || fail "the recovered recording's spool went before it was saved"

# Saved from the Edit page, the recording is the spool's: every frame, duration and cursor.
xdotool mousemove --window "$window" 86 39
sleep 0.2
xdotool click 1
answer_file_dialog 'Save project file as...' "$work/recovered.tln"
wait_for 20 windows_named "$program_title" -ge 2 || fail "no message after saving the recovered recording"
xdotool key Return
wait_for 20 windows_named "$program_title" -eq 1 || fail "the message did not close"
[ -z "$(ls -A "$spools")" ] || fail "the saved recording kept its spool: $(ls "$spools")"
"$cli" unpack "$work/recovered.tln" -o "$work/recovered" >/dev/null
python3 - "$work/expected" "$work/recovered" <<'PY' || fail "the recovered recording is not the spool's"
import json, sys
from pathlib import Path
expected, recovered = (Path(p) for p in sys.argv[1:])
a = json.load(open(expected / "manifest.json"))["frames"]
b = json.load(open(recovered / "manifest.json"))["frames"]
# The capture ran about 2.4 s at 160 ms before the kill.
assert len(a) >= 8, f"only {len(a)} frames in the spool"
assert len(b) == len(a), f"{len(b)} frames recovered of {len(a)}"
for i, (x, y) in enumerate(zip(a, b)):
    assert x["duration"] == y["duration"] and x["cursor"] == y["cursor"], f"frame {i}: {x} {y}"
    assert (expected / x["image"]).read_bytes() == (recovered / y["image"]).read_bytes(), f"frame {i}"
spots = {(f["cursor"]["x"], f["cursor"]["y"]) for f in b}
assert len(spots) >= 3, f"the pointer's moves are missing: {spots}"
print(f"capture test: {len(b)} frames recovered after the kill")
PY

xdotool mousemove --window "$window" 617 39
sleep 0.2
xdotool click 1
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after the recovery"
echo "capture test: passed; screenshots in $artifacts"
