#!/usr/bin/env bash
# Builds the program, draws the sample recording and shows what the command-line tool reads.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TESSELINK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tesselink-cli
cli="$build/src/cli/tesselink-cli"
out=${TESSELINK_DEMO_DIR:-out/demo}
mkdir -p "$out"
"$cli" sample -o "$out/recording"
"$cli" info "$out/recording"
