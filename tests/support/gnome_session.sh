#!/usr/bin/env bash
# A headless GNOME Wayland session for tests: a private session bus, PipeWire and WirePlumber,
# mutter drawing in software on virtual monitors, and the desktop portal with its GNOME back end.
#
#   gnome_session.sh start DIR [WxH ...]   start it (one virtual monitor per size, 1280x720 when
#                                           none), wait until the screen-cast portal answers and
#                                           write DIR/env: the variables a client of the session
#                                           needs, one NAME=VALUE a line
#   gnome_session.sh stop DIR               stop it and everything it started, and the
#                                           programs (started with setsid) whose ids the
#                                           caller added to DIR/pids
#
# DIR is an empty folder of the caller; the session keeps its runtime folder, home and logs there.
# Run as root (as CI does), the session runs as the unprivileged user nobody, as a desktop does;
# its bus lets the caller's user in. Every process of the session is in one process group, which
# `stop` ends; a watchdog ends it as well when the process that started it (OWNER_PID, else the
# caller) goes, so a test that crashes leaves nothing running.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [WxH ...]" >&2
  exit 2
fi

stop_session() {
  local group pid
  if [ -f "$dir/pids" ]; then
    # Each program was started as the leader of a session of its own: ended with all it started,
    # and only while that id still leads its session (an id the system gave to another program
    # since is left alone).
    while read -r pid; do
      if [ -n "$pid" ] && [ "$(ps -o sid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$pid" ]; then
        kill -KILL -- "-$pid" 2>/dev/null || true
      fi
    done <"$dir/pids"
  fi
  group=$(cat "$dir/pgid" 2>/dev/null || true)
  if [ -n "$group" ]; then
    kill -TERM -- "-$group" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    rm -f "$dir/pgid"
  fi
}

if [ "$command" = stop ]; then
  stop_session
  exit 0
fi
[ "$command" = start ] || { echo "$0: unknown command $command" >&2; exit 2; }
shift 2
monitors=("$@")
((${#monitors[@]})) || monitors=(1280x720)

for program in dbus-daemon pipewire wireplumber mutter /usr/libexec/xdg-desktop-portal \
  /usr/libexec/xdg-desktop-portal-gnome dbus-send dbus-update-activation-environment; do
  command -v "$program" >/dev/null || {
    echo "$0: $program is missing (bash scripts/setup.sh installs it)" >&2
    exit 3
  }
done

owner=${OWNER_PID:-$PPID}
dir=$(cd "$dir" && pwd)
mkdir -p "$dir/run" "$dir/home" "$dir/log"
chmod 700 "$dir/run"

as_user=()
if [ "$(id -u)" = 0 ]; then
  # nobody owns the session's folders; the caller (root) reaches them anyway.
  chown -R 65534:65534 "$dir"
  chmod 755 "$dir"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# The bus admits the caller's user too: the tests talk to the portal and to mutter as root.
cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/run/bus</listen>
  <standard_session_servicedirs/>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

bus="unix:path=$dir/run/bus"
session_env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$dir/home" "XDG_RUNTIME_DIR=$dir/run"
  "XDG_CONFIG_HOME=$dir/home/.config" "XDG_DATA_HOME=$dir/home/.local/share"
  "XDG_CACHE_HOME=$dir/home/.cache" "DBUS_SESSION_BUS_ADDRESS=$bus" "XDG_CURRENT_DESKTOP=GNOME"
  "XDG_SESSION_TYPE=wayland" "GSETTINGS_BACKEND=memory" "NO_AT_BRIDGE=1" "LANG=C.UTF-8")
monitor_args=()
for m in "${monitors[@]}"; do monitor_args+=(--virtual-monitor "$m"); done

# The whole session in a process group of its own, so that `stop` and the watchdog end all of
# it, the services the bus starts on demand included.
# shellcheck disable=SC2016
setsid "${as_user[@]}" "${session_env[@]}" bash -c '
  dir=$1; shift
  echo $$ >"$dir/pgid.tmp"
  dbus-daemon --config-file="$dir/bus.conf" --nofork >"$dir/log/dbus.log" 2>&1 &
  for _ in $(seq 100); do [ -S "$dir/run/bus" ] && break; sleep 0.05; done
  export WAYLAND_DISPLAY=wayland-0
  # Services the bus starts on demand (the portals) find the display even when asked early.
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
    GSETTINGS_BACKEND NO_AT_BRIDGE
  pipewire >"$dir/log/pipewire.log" 2>&1 &
  for _ in $(seq 100); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.05; done
  wireplumber >"$dir/log/wireplumber.log" 2>&1 &
  mutter --headless --wayland --no-x11 --wayland-display=wayland-0 "$@" \
    >"$dir/log/mutter.log" 2>&1 &
  echo $! >"$dir/mutter.pid"
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.ScreenCast 2>/dev/null |
      grep -q "boolean true" && break
    sleep 0.05
  done
  /usr/libexec/xdg-desktop-portal-gnome >"$dir/log/portal-gnome.log" 2>&1 &
  /usr/libexec/xdg-desktop-portal >"$dir/log/portal.log" 2>&1 &
  wait
' session "$dir" "${monitor_args[@]}" </dev/null >/dev/null 2>&1 &

for _ in $(seq 100); do [ -s "$dir/pgid.tmp" ] && break; sleep 0.05; done
mv "$dir/pgid.tmp" "$dir/pgid"

# The watchdog: ends the session once its owner has gone.
setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -f "$2/pgid" ]; do sleep 0.5; done
  exec "$3" stop "$2"' watchdog "$owner" "$dir" "$(readlink -f "$0")" </dev/null >/dev/null 2>&1 &

# Ready when the portal reports its screen-cast version.
ready=0
for _ in $(seq 300); do
  if DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply \
    --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.ScreenCast \
    string:version >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "$0: the screen-cast portal did not come up; logs in $dir/log:" >&2
  tail -n 20 "$dir"/log/*.log >&2 || true
  stop_session
  exit 1
fi

cat >"$dir/env" <<EOF
XDG_RUNTIME_DIR=$dir/run
WAYLAND_DISPLAY=wayland-0
DBUS_SESSION_BUS_ADDRESS=$bus
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=GNOME
EOF
cat "$dir/env"
