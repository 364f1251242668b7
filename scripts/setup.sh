#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian 12 machine (run as root).
# Only packages that are missing are installed, so a second run is quick.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build tools
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format
  # core libraries
  zlib1g-dev liblzma-dev libspng-dev libpng-dev libdeflate-dev libzopfli-dev libwebp-dev
  nlohmann-json3-dev libfreetype-dev fonts-dejavu-core
  # the exports: GIF (giflib, libimagequant), animated WebP (libwebpmux, in libwebp-dev),
  # MP4 and WebM (FFmpeg's libraries)
  libgif-dev libimagequant-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  # screen capture on X11, and the X server, window manager and cursor theme of its tests
  libx11-dev libxfixes-dev libxext-dev libxss-dev libxrandr-dev libxcursor-dev libxi-dev
  libxtst-dev xvfb openbox dmz-cursor-theme
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev
  # peers the tests and benchmarks compare against; the exports' independent readers (Pillow
  # for the images, ffprobe and ffmpeg for the videos)
  xz-utils lzma zip unzip python3 optipng python3-pil python3-numpy ffmpeg
  # browser tests of the player
  chromium nodejs
  # the desktop program: Qt 6 widgets and SVG pictures, the platform plugins (X11 and offscreen),
  # the font that stands in for Arial, and the icon theme of the file dialogs
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins fonts-liberation breeze-icon-theme
  # its tests on a private X server (with xvfb and openbox above): input and screenshots, a
  # terminal to record and the tools that read its window's frame
  xdotool imagemagick xterm x11-utils
  # screen capture on Wayland: the screen-cast portal over D-Bus (sd-bus) and PipeWire streams;
  # the headless GNOME session of its tests (mutter, PipeWire, WirePlumber, the portal and its
  # GNOME back end, the Adwaita cursors mutter draws), a GTK program to record there, and the Qt
  # platform that makes the window a native Wayland client
  libsystemd-dev libpipewire-0.3-dev libspa-0.2-dev dbus-daemon dbus-bin pipewire wireplumber mutter
  xdg-desktop-portal xdg-desktop-portal-gnome adwaita-icon-theme gtk-3-examples qt6-wayland
  # the Debian package (scripts/package.sh) and its checks: build flags and dpkg-shlibdeps,
  # lintian, the desktop entry, metainfo and MIME type validators, the manual pages and the
  # completion
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info man-db groff-base
  bash-completion file
)

# Only the benchmarks (scripts/bench.sh passes --bench): the real-recording benchmark's recorder,
# the applications it records and the tools it compares against.
if [ "${1:-}" = "--bench" ]; then
  packages+=(xvfb openbox xterm xdotool imagemagick gtk-3-examples chromium webp)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ships with the NodeSource build of nodejs; Debian's own nodejs needs the npm package.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

# The player's browser tests use playwright-core, which needs node 20 or later.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "setup: node $node_major is too old for the browser tests; node 20 or later is needed" >&2
  exit 1
fi

# playwright-core drives Debian's chromium; it never downloads a browser of its own.
if [ -f package-lock.json ] && [ ! -d node_modules/playwright-core ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
