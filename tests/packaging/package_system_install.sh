#!/usr/bin/env bash
# Installs the Debian package on the machine with apt, as a user would, checks the installed
# programs, manual page and menu entry, records with the installed tool, and removes the
# package again, checking that none of its files or folders stay.
# It changes the system, so it runs only on a throw-away machine: as root under a CI service
# (CI=true, which CI services set), and never over a tesselink package already installed.
# Elsewhere it says why and reports itself skipped (exit status 77).
# Usage: package_system_install.sh PACKAGE_DIR VERSION
set -euo pipefail
package_dir=$1
version=$2
label="system install"
if [ "$(id -u)" != 0 ] || [ "${CI:-}" != true ]; then
  echo "$label: skipped: installs into the system only as root under CI (CI=true)"
  exit 77
fi
if dpkg-query -W -f='${Status}' tesselink 2>/dev/null | grep -q 'installed'; then
  echo "$label: skipped: a tesselink package is installed already; it is left as it is"
  exit 77
fi
deb=$(readlink -f "$package_dir/tesselink_${version}_$(dpkg --print-architecture).deb")
[ -f "$deb" ] || { echo "$label: no $deb" >&2; exit 1; }

source "$(dirname "$0")/../app/desktop_helpers.sh"
artifacts=$work
installed=0
remove_package() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tesselink >/dev/null 2>&1 || true
  fi
}
trap 'remove_package; cleanup' EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || fail "apt install failed: $(cat "$work/apt.log")"
installed=1
dpkg -L tesselink | while read -r path; do
  if [ -d "$path" ]; then echo "folder $path"; else echo "file $path"; fi
done >"$work/paths"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

[ "$(tesselink-cli --version)" = "tesselink-cli $version" ] || fail "tesselink-cli is not on PATH"
[ "$(tesselink --version)" = "tesselink $version" ] || fail "tesselink is not on PATH"
[ "$(man -w tesselink-cli)" = /usr/share/man/man1/tesselink-cli.1.gz ] || fail "man finds no page"
man tesselink-cli 2>/dev/null | grep -q "tesselink-cli record" || fail "man tesselink-cli"
grep -qx "Name=Tesselink" /usr/share/applications/tesselink.desktop || fail "no menu entry"

export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
tesselink-cli record --seconds 1 -o "$work/clip.tln" >"$work/record.log" 2>&1 ||
  fail "record failed: $(cat "$work/record.log")"

apt-get remove -y -qq tesselink >"$work/apt.log" 2>&1 || fail "apt remove failed: $(cat "$work/apt.log")"
installed=0
status=$(dpkg-query -W -f='${db:Status-Status}' tesselink 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still has tesselink as $status"
# Its files go, and its own folders; the shared ones (/usr/bin, ...) stay.
while read -r kind path; do
  if [ "$kind" = file ] || [ "$(basename "$path")" = tesselink ]; then
    [ ! -e "$path" ] || fail "$path is left after removal"
  fi
done <"$work/paths"
echo "$label: installed with apt ($(grep -c '^file' "$work/paths") files), used and removed; nothing left"
