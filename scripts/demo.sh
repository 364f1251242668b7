#!/usr/bin/env bash
# Builds the program, draws the sample recording and generates its web animation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TESSELINK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSELINK_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tesselink-cli
cli="$build/src/cli/tesselink-cli"
out=${TESSELINK_DEMO_DIR:-out/demo}
mkdir -p "$out"
"$cli" sample -o "$out/recording"
"$cli" info "$out/recording"
"$cli" generate "$out/recording" -o "$out/animation/demo.html" --title "Tesselink demo"
echo "Open $out/animation/demo.html (or demo-AllInOnePage.html) in a web browser."
