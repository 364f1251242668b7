#!/usr/bin/env bash
# Builds a Release build in build-bench and runs both benchmarks:
# - generation: a 1920 x 1080 recording of 320 frames, the generation time and its split, peak
#   memory, output sizes, and the tile sheet against optipng -o2. Extra arguments go to this
#   benchmark (--frames N, --keep DIR).
# - project files: export and import of a 300-frame 1920 x 1080 recording against xz at the same
#   LZMA settings (medians of repeated runs, taking turns with xz), and the import's peak memory.
# - thumbnail strip: the Edit page's thumbnails of a 3,000-frame 1920 x 1080 recording, built on
#   worker threads: time to the first and the last thumbnail, the window thread's longest
#   pause, and the memory it takes against the thumbnails' and the decoded frames' size.
# - capture: a changing 1920 x 1080 screen of a private Xvfb grabbed for 10 s at the 1 ms
#   interval: frames per second, time per frame (grab, cursor query, encoding), mean PNG size.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TESSELINK_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSELINK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_generate_bench bench_project_bench bench_thumbnail_bench bench_capture_bench
"$build/bench/bench_generate_bench" "$@"
echo
"$build/bench/bench_project_bench"
echo
"$build/bench/bench_thumbnail_bench"
echo
"$build/bench/bench_capture_bench"
