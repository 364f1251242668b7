#!/usr/bin/env bash
# Builds a Release build in build-bench and runs the benchmarks:
# - generation: a 1920 x 1080 recording of 320 frames, the generation time and its split, peak
#   memory, output sizes, and the tile sheet against optipng -o2.
# - project files: export and import of a 300-frame 1920 x 1080 recording against xz at the same
#   LZMA settings (medians of repeated runs, taking turns with xz), and the import's peak memory.
# - thumbnail strip: the Edit page's thumbnails of a 3,000-frame 1920 x 1080 recording, built on
#   worker threads: time to the first and the last thumbnail, the window thread's longest
#   pause, and the memory it takes against the thumbnails' and the decoded frames' size.
# - capture: a changing 1920 x 1080 screen of a private Xvfb grabbed for 10 s at the 1 ms
#   interval: frames per second, CPU and time per frame (grab, cursor query, encoding), mean PNG
#   size; then a 1280 x 720 Xvfb and a 1280 x 720 headless GNOME desktop through the screen-cast
#   portal and PipeWire, side by side.
# - spool memory: the resident memory of a capture of a changing 1920 x 1080 screen (simulated
#   desktop and clock, 160 ms a frame) at 1, 5 and 15 minutes with the spool, and at 1 and 3
#   minutes without it.
# - real recordings: a terminal, a document in Chromium and a toolkit application recorded under
#   Xvfb at 1280 x 800 (kept in build-bench/recordings and reused), tesselink-cli in both sheet
#   kinds against img2webp -lossless, an ffmpeg GIF and optipng -o2, and the cost of length.
# - exports: on the same real recordings, tesselink-cli export (GIF, animated WebP, MP4, WebM)
#   against the FFmpeg command line encoding the same rendered frames (our lossless APNG):
#   bytes, time, peak memory, frames shown exactly and SSIM against the rendered frames, length.
# - viewer: the same recordings in headless Chromium, our pages beside an animated WebP <img> and
#   a VP9 <video> (made by ffmpeg): bytes, first frame (local and over 20 Mbit/s, 40 ms),
#   memory, processor time playing and paused, lateness after 20 s, seeks; and the longest
#   recording in pieces on a phone-sized screen (screenshot in build-bench/artifacts).
# - paused (only on its own): where a paused page's processor time goes: an empty page, a still
#   canvas, the same with the control bar, our paused player (worker and page thread) and a
#   paused VP9 <video>, in turns, medians of several rounds; --trace DIR adds Chrome traces.
# - scale: index reading, project files and the search for repeated pictures at two sizes five
#   times apart; the ratio tells linear work (about 5) from quadratic (about 25).
#
# usage: scripts/bench.sh [generation options: --frames N --keep DIR]
#        scripts/bench.sh real [--record] [--recordings DIR] [--frames N] [--terminal-frames N]
#        scripts/bench.sh exports [--frames N] [--terminal-frames N] [--formats gif,webp,mp4,webm]
#        scripts/bench.sh viewer [--frames N] [--terminal-frames N] [--play-seconds S]
#        scripts/bench.sh paused [--recording NAME] [--rounds N] [--trace DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
build=${TESSELINK_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSELINK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_generate_bench bench_project_bench bench_thumbnail_bench \
  bench_capture_bench bench_wayland_capture_bench bench_spool_memory_bench bench_verify_animation \
  bench_scale_bench tesselink-cli

real() {
  python3 bench/real/real_recordings.py --cli "$build/src/cli/tesselink-cli" \
    --verify "$build/bench/bench_verify_animation" --recordings "$build/recordings" "$@"
}
# Both need the recordings that the real-recording benchmark records.
# Debian's own Python, which has Pillow and numpy.
exports() {
  if [ ! -f "$build/recordings/widgets/manifest.json" ]; then real; fi
  /usr/bin/python3 bench/real/exports.py --cli "$build/src/cli/tesselink-cli" \
    --recordings "$build/recordings" "$@"
}
viewer() {
  if [ ! -f "$build/recordings/widgets/manifest.json" ]; then real; fi
  node bench/web/viewer_bench.mjs --cli "$build/src/cli/tesselink-cli" \
    --recordings "$build/recordings" --artifacts "$build/artifacts" "$@"
}
if [ "${1:-}" = real ]; then
  shift
  real "$@"
  exit
fi
if [ "${1:-}" = exports ]; then
  shift
  exports "$@"
  exit
fi
if [ "${1:-}" = viewer ]; then
  shift
  viewer "$@"
  exit
fi
if [ "${1:-}" = paused ]; then
  shift
  if [ ! -f "$build/recordings/widgets/manifest.json" ]; then real; fi
  node bench/web/paused_cpu_bench.mjs --cli "$build/src/cli/tesselink-cli" \
    --recordings "$build/recordings" "$@"
  exit
fi
"$build/bench/bench_generate_bench" "$@"
echo
"$build/bench/bench_project_bench"
echo
"$build/bench/bench_thumbnail_bench"
echo
"$build/bench/bench_capture_bench"
echo
"$build/bench/bench_capture_bench" --size 1280x720
"$build/bench/bench_wayland_capture_bench"
echo
"$build/bench/bench_spool_memory_bench" --folder "$build"
echo
"$build/bench/bench_scale_bench"
echo
real
echo
exports
echo
viewer
