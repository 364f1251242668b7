#!/usr/bin/env bash
# Builds the libFuzzer targets of what the program reads from outside with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) in a build folder of their own, and runs
# each for SECONDS.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 60 seconds; every target: project files,
#                                              the archive inside one, the index, the manifest)
#
# Findings are written to <build>/findings/; copy each one, named for what it shows, into the
# folder the tests keep it in: tests/project/regressions/ (".tln" for fuzz_project_file, ".zip"
# for fuzz_project_archive, ".ini" for fuzz_index) or tests/cli/regressions/ (".json" for
# fuzz_manifest).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_project_file fuzz_project_archive fuzz_index fuzz_manifest)
fi
build=${TESSELINK_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${TESSELINK_FUZZ_BUILD_JOBS:-2}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSELINK_FUZZ=ON -DTESSELINK_SANITIZE=ON -DTESSELINK_BUILD_TESTS=OFF \
  -DTESSELINK_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_seeds "${targets[@]}"

corpus="$build/corpus"
"$build/fuzz/fuzz_seeds" "$build/seeds"
mkdir -p "$build/findings"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  case "$target" in
    fuzz_project_file) seeds="$build/seeds/file"; kept=tests/project/regressions ;;
    fuzz_project_archive) seeds="$build/seeds/archive"; kept=tests/project/regressions ;;
    fuzz_index) seeds="$build/seeds/index"; kept=tests/project/regressions ;;
    fuzz_manifest) seeds="$build/seeds/manifest"; kept=tests/cli/regressions ;;
    *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
  esac
  mkdir -p "$corpus/$target"
  echo "fuzz.sh: running $target for $seconds s"
  "$build/fuzz/$target" "$corpus/$target" "$seeds" "$kept" \
    -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 || status=$?
done
exit $status
