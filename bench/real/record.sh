#!/usr/bin/env bash
# Records a real application under its own Xvfb at 1280 x 800 as a recording that tesselink-cli
# reads: one PNG per frame and a manifest.json with each frame's duration, the cursor's hot spot
# and whether a button was pressed. The application is driven with xdotool as a person would:
#   terminal  an xterm where commands are typed and their output scrolls (less, listings)
#   browser   a long document in Chromium, scrolled with the wheel, its contents links clicked
#   widgets   gtk3-widget-factory: fields typed into, menus, drop-downs, sliders, dialogs
# A frame is grabbed after each action, the way a capture timer would see the screen; the
# picture never holds the cursor (it is data in the manifest, as in a real capture).
#
# usage: record.sh terminal|browser|widgets OUTDIR FRAMES
set -euo pipefail

scenario=$1
out=$2
target=$3
mkdir -p "$out"
rm -f "$out"/f*.png "$out/manifest.json"
work=$(mktemp -d /tmp/tesselink-record.XXXXXX)
pids=()
cleanup() {
  local p
  for ((p = ${#pids[@]} - 1; p >= 0; p--)); do kill "${pids[p]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Our own X server on a free display number, with a window manager.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$displayfd" || { echo "record.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

frames=0
entries="$work/entries"
: >"$entries"
pressed=false

# Grabs the screen as the next frame, shown for $1 milliseconds; a click since the last grab
# marks the frame's cursor as pressed.
grab() {
  local duration=$1 name x y
  if done_recording; then return 0; fi
  frames=$((frames + 1))
  printf -v name 'f%05d.png' "$frames"
  import -window root "$out/$name"
  eval "$(xdotool getmouselocation --shell)"
  x=$X
  y=$Y
  printf '{"image":"%s","duration":%d,"cursor":{"x":%d,"y":%d,"type":"Arrow","down":%s}}\n' \
    "$name" "$duration" "$x" "$y" "$pressed" >>"$entries"
  pressed=false
}
done_recording() { ((frames >= target)); }

# Moves the pointer to (x, y) in `steps` grabbed frames.
glide() {
  local tx=$1 ty=$2 steps=${3:-3} k X Y
  eval "$(xdotool getmouselocation --shell)"
  for ((k = 1; k <= steps; k++)); do
    xdotool mousemove $((X + (tx - X) * k / steps)) $((Y + (ty - Y) * k / steps))
    grab 120
    if done_recording; then return 0; fi
  done
}
click_at() {
  glide "$1" "$2" "${3:-3}"
  xdotool click 1
  pressed=true
  sleep "${4:-0.3}"
  grab 400
}
# Types text a few characters per frame.
type_text() {
  local text=$1 per=${2:-3} k
  for ((k = 0; k < ${#text}; k += per)); do
    xdotool type --delay 15 -- "${text:k:per}"
    grab 140
    if done_recording; then return 0; fi
  done
}
key() {
  xdotool key "$@"
  sleep "${PAUSE:-0.25}"
  grab "${HOLD:-500}"
}

wait_for_window() {
  local k
  for ((k = 0; k < 100; k++)); do
    if xdotool search --onlyvisible --class "$1" >/dev/null 2>&1; then
      sleep 1.5
      return 0
    fi
    sleep 0.2
  done
  echo "record.sh: no $1 window appeared" >&2
  exit 1
}
fill_screen() {
  local w
  for w in $(xdotool search --onlyvisible --class "$1"); do
    xdotool windowmove "$w" 0 0 windowsize "$w" 1280 800 2>/dev/null || true
  done
  sleep 0.8
}

terminal() {
  xterm -fa 'DejaVu Sans Mono' -fs 11 -bg '#1e1e1e' -fg '#d0d0d0' -sl 2000 -T Terminal &
  pids+=($!)
  wait_for_window xterm
  fill_screen xterm
  xdotool mousemove 640 400
  local round=0 a b
  while ! done_recording; do
    a=$((1 + (round * 37) % 600))
    b=$((a + 40 + round % 30))
    case $((round % 8)) in
      0) type_text "ls -l --color=always /usr/bin | sed -n '${a},${b}p'" ;;
      1) type_text "grep -n 'int' /usr/include/stdio.h | sed -n '$((round % 40 + 1)),+45p'" ;;
      2) type_text "sed -n '${a},${b}p' /usr/share/common-licenses/GPL-3" ;;
      3) type_text "seq $round 7 $((round * 11 + 900)) | column -c 150" ;;
      4) type_text "dpkg -l | sed -n '$((a % 300 + 5)),+42p' | cut -c1-150" ;;
      5) type_text "less +$((a % 500)) /usr/share/common-licenses/GPL-2" ;;
      6) type_text "ps -eo pid,user,rss,vsz,comm --sort=-rss | head -$((15 + round % 20))" ;;
      7) type_text "find /usr/share/icons -maxdepth 2 | sed -n '${a},${b}p'" ;;
    esac
    if done_recording; then break; fi
    HOLD=700 key Return
    if ((round % 8 == 5)); then
      local k
      for ((k = 0; k < 14 && frames < target; k++)); do
        if ((k % 4 == 3)); then HOLD=300 key b; else HOLD=400 key space; fi
      done
      if ! done_recording; then HOLD=300 key q; fi
    fi
    if ((round % 3 == 1)) && ! done_recording; then
      # Select a word of the output with a double click, as one does to copy it.
      glide $((200 + round * 53 % 700)) $((300 + round * 31 % 380)) 3
      xdotool click --repeat 2 --delay 80 1
      pressed=true
      grab 500
    fi
    if ((round % 6 == 0)) && ! done_recording; then HOLD=400 key ctrl+l; fi
    round=$((round + 1))
  done
}

# A long document with a fixed table of contents on the left, so that its links have fixed
# places on the screen.
write_document() {
  local file=$1
  python3 - "$file" <<'EOF'
import html, re, sys
text = open('/usr/share/common-licenses/GPL-3').read() + '\n' + open('/usr/share/common-licenses/GPL-2').read()
parts = re.split(r'\n(?=\s*\d+\. [A-Z])', text)
out = ['<!doctype html><html><head><meta charset="utf-8"><title>Licence handbook</title><style>',
       'body{font-family:"DejaVu Serif",serif;margin:0;color:#222;background:#fcfcfa}',
       'nav{position:fixed;left:0;top:0;bottom:0;width:230px;overflow:auto;background:#2c3e50;padding:12px 0}',
       'nav a{display:block;color:#ecf0f1;text-decoration:none;padding:4px 16px;font:13px sans-serif}',
       'nav a:hover{background:#34495e}',
       'main{margin-left:250px;max-width:820px;padding:10px 30px;line-height:1.5}',
       'h2{color:#1a5276;border-bottom:2px solid #d4e6f1}',
       'pre{background:#f0f3f4;padding:8px;border-left:4px solid #5dade2;white-space:pre-wrap}',
       '</style></head><body><nav>']
for k, part in enumerate(parts[:30]):
    title = html.escape(part.strip().split('\n')[0][:34])
    out.append(f'<a href="#s{k}">{title}</a>')
out.append('</nav><main><h1>Licence handbook</h1>')
for k, part in enumerate(parts):
    lines = part.strip().split('\n')
    out.append(f'<h2 id="s{k}">{html.escape(lines[0])}</h2>')
    for para in '\n'.join(lines[1:]).split('\n\n'):
        para = para.strip()
        if not para:
            continue
        if k % 4 == 3 and len(para) < 400:
            out.append(f'<pre>{html.escape(para)}</pre>')
        else:
            out.append(f'<p>{html.escape(" ".join(para.split()))}</p>')
out.append('</main></body></html>')
open(sys.argv[1], 'w').write('\n'.join(out))
EOF
}

browser() {
  write_document "$work/handbook.html"
  chromium --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --no-default-browser-check --password-store=basic \
    --user-data-dir="$work/profile" --window-position=0,0 --window-size=1280,800 \
    "file://$work/handbook.html" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_window chromium
  fill_screen chromium
  sleep 2
  local round=0 k
  while ! done_recording; do
    glide $((500 + round * 71 % 600)) $((250 + round * 43 % 400)) 3
    for ((k = 0; k < 8 && frames < target; k++)); do
      xdotool click 5 click 5
      sleep 0.15
      grab 200
    done
    if done_recording; then break; fi
    if ((round % 2 == 0)); then
      # A link of the contents (fixed on the left): jumps to that section.
      click_at 90 $((212 + (round * 7 % 16) * 31)) 3 0.5
    else
      # Select a word of the text.
      glide $((420 + round * 97 % 500)) $((200 + round * 61 % 450)) 2
      xdotool click --repeat 2 --delay 80 1
      pressed=true
      grab 500
    fi
    if ((round % 3 == 2)) && ! done_recording; then
      PAUSE=0.3 HOLD=300 key Page_Down
      if ! done_recording; then PAUSE=0.3 HOLD=300 key Page_Up; fi
    fi
    round=$((round + 1))
  done
}

widgets() {
  gtk3-widget-factory >/dev/null 2>&1 &
  pids+=($!)
  wait_for_window gtk3-widget-factory
  local round=0
  while ! done_recording; do
    click_at 561 27 4  # Page 1
    click_at 175 209 3 # an entry
    xdotool key ctrl+a
    type_text "Order $((round + 1000)) for Orville" 4
    click_at 352 77 3 0.5 # drop-down of the combo box entry
    HOLD=300 key Down
    HOLD=300 key Return
    click_at 216 341 3 # spin button +
    click_at 216 341 1
    click_at 27 $((379 + 28 * (round % 3))) 3 # a check button
    click_at 152 $((379 + 28 * (round % 3))) 2 # a radio button
    glide 708 151 3
    xdotool mousedown 1
    pressed=true
    glide $((600 + round * 61 % 240)) 151 4
    xdotool mouseup 1
    click_at 464 514 3 # a switch
    click_at 463 253 3 0.5 # a drop-down list
    HOLD=300 key Down
    HOLD=300 key Return
    click_at $((133 + (round % 2) * 76)) 602 3 # notebook tabs
    click_at 682 27 4                           # Page 2
    click_at 320 80 3 0.5                       # the File menu
    HOLD=300 key Right
    HOLD=300 key Right
    HOLD=300 key Escape
    click_at 700 380 3 # the text view
    xdotool key ctrl+End
    type_text " Typed line $round: the quick brown fox jumps over the lazy dog." 4
    click_at 1240 $((560 + 44 * (round % 3))) 3 0.8 # Inform / Act / Configure: a dialog
    HOLD=600 key Escape
    click_at 803 27 4 # Page 3
    click_at 1210 27 3 0.6 # the main menu
    HOLD=400 key Escape
    if ((round % 2 == 1)); then
      click_at 561 27 3
      click_at 463 341 3 1.0 # the font button: a font dialog
      type_text "mono" 2
      HOLD=500 key Escape
    fi
    round=$((round + 1))
  done
}

case $scenario in
  terminal | browser | widgets) "$scenario" ;;
  *)
    echo "usage: record.sh terminal|browser|widgets OUTDIR FRAMES" >&2
    exit 2
    ;;
esac

{
  printf '{"frames":[\n'
  sed '$!s/$/,/' "$entries"
  printf ']}\n'
} >"$out/manifest.json"
echo "record.sh: $scenario: $target frames in $out"
