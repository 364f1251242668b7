#!/usr/bin/env bash
# Builds the desktop program and starts it: bash scripts/app.sh [-demo]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TESSELINK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSELINK_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tesselink tesselink-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "app: no display; start tesselink from a desktop session (DISPLAY is not set)" >&2
  exit 1
fi
exec "$build/src/app/tesselink" "$@"
