#!/usr/bin/env bash
# Unpacks the Debian package into a scratch folder (an installed tree put somewhere else, with no
# search path set) and uses it from there as a person would: --version of both programs,
# sample, generate and record with the command-line tool, and the window started as its desktop
# entry says, found with its class and its icon, a project opened on the Edit page (the
# screenshot the metainfo shows), then closed. Nothing may be left behind: no file written into
# the installed tree, no scratch folder, and nothing once the package's files are removed.
# Usage: package_installed.sh PACKAGE_DIR VERSION ARTIFACT_DIR
set -euo pipefail
package_dir=$1
version=$2
artifacts=$3
mkdir -p "$artifacts"

label="installed package"
# shellcheck source=tests/app/desktop_helpers.sh
source "$(dirname "$0")/../app/desktop_helpers.sh"

deb="$package_dir/tesselink_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb (built by scripts/package.sh)"
root="$work/root"
dpkg-deb -x "$deb" "$root"
find "$root" | sort >"$work/tree-before"
bin="$root/usr/bin"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
unset DISPLAY WAYLAND_DISPLAY

# Both programs tell their version without a display.
[ "$("$bin/tesselink-cli" --version)" = "tesselink-cli $version" ] || fail "tesselink-cli --version"
[ "$("$bin/tesselink" --version)" = "tesselink $version" ] || fail "tesselink --version"

# The command-line tool: the demo recording and its animation.
"$bin/tesselink-cli" sample -o "$work/sample" >/dev/null || fail "sample failed"
"$bin/tesselink-cli" generate "$work/sample" -o "$work/out/demo.html" --quiet ||
  fail "generate failed"
for file in demo.html demo-AllInOnePage.html demo.js demo.png tesselink.js; do
  [ -s "$work/out/$file" ] || fail "generate did not write $file"
done

# A private X server with a window manager.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# record loads its capture module from the tree's own library folder.
"$bin/tesselink-cli" record --seconds 2 -o "$work/clip.tln" >"$work/record.log" 2>&1 ||
  fail "record failed: $(cat "$work/record.log")"
info=$("$bin/tesselink-cli" info "$work/clip.tln") || fail "the recording cannot be read"
[[ $info =~ Frames:\ [1-9] ]] || fail "the recording has no frame: $info"

# A file manager knows a project by its name and offers the window for it: the package's MIME
# type, built into a database as the desktop's trigger builds it, and the entry's types.
mkdir -p "$work/mime"
cp -r "$root/usr/share/mime/packages" "$work/mime/"
XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>"$work/mime.log" || fail "bad MIME type: $(cat "$work/mime.log")"
[ ! -s "$work/mime.log" ] || fail "the MIME type has faults: $(cat "$work/mime.log")"
grep -qx '50:application/x-tesselink-project:\*\.tln' "$work/mime/globs2" ||
  fail "project files are not known by their name: $(cat "$work/mime/globs2")"
grep -qx 'MimeType=application/x-tesselink-project;' "$root/usr/share/applications/tesselink.desktop" ||
  fail "the desktop entry does not open project files"

# The window, started as the desktop entry says for a file opened with it (a file manager puts
# the file in place of %f), with the entry's icon and window class.
entry="$root/usr/share/applications/tesselink.desktop"
command=$(sed -n 's/^Exec=//p' "$entry")
program=${command%% *}
[ "$command" = "$program %f" ] || fail "the desktop entry does not hand the program a file: $command"
icon=$(sed -n 's/^Icon=//p' "$entry")
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -x "$bin/$program" ] || fail "the desktop entry starts $program, which is not in the package"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  fail "the desktop entry's icon $icon is not in the package"
"$bin/tesselink-cli" pack "$work/sample" -o "$work/sample.tln" >/dev/null
XDG_DATA_DIRS="$root/usr/share:/usr/share" "$bin/$program" "$work/sample.tln" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 xdotool search --onlyvisible --class "^$class\$" ||
  fail "no window of class $class appeared"
window=$(xdotool search --onlyvisible --class "^$class\$" | head -1)
xprop -id "$window" WM_CLASS | grep -q "= \"$class\", \"$class\"" ||
  fail "the window's class is $(xprop -id "$window" WM_CLASS), not $class"
icons=$(xprop -id "$window" _NET_WM_ICON)
[[ $icons == *"Icon (32 x 32)"* ]] || fail "the window has no icon: $icons"
sleep 0.5

# The sample project, opened at start, on the Edit page: the screenshot of the metainfo.
xdotool mousemove --window "$window" 251 39 click 1
sleep 3
import -window "$window" "$artifacts/tesselink-edit.png"
echo "$label: screenshot $artifacts/tesselink-edit.png"

# Closed as a window manager closes it; it leaves no scratch folder.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_for 20 bash -c "! kill -0 $app_pid" || fail "the window did not close"
leftovers=$(find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'tesselink-*')
[ -z "$leftovers" ] || fail "the window left $leftovers"

# Nothing was written into the installed tree, and removing the package's files empties it.
find "$root" | sort >"$work/tree-after"
diff "$work/tree-before" "$work/tree-after" >&2 || fail "the programs wrote into their installed tree"
dpkg-deb -c "$deb" | awk '{print $6}' | sort -r | while read -r path; do
  if [ -d "$root/$path" ]; then rmdir "$root/$path"; else rm "$root/$path"; fi
done
[ -z "$(ls -A "$root")" ] || fail "left after removal: $(find "$root" -mindepth 1)"
echo "$label: ran from $root and left nothing"
