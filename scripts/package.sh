#!/usr/bin/env bash
# Builds the Debian package: build-package/package/tesselink_<version>_<arch>.deb
# A Release build of its own (no tests, no benchmarks) with Debian's hardening flags, installed
# under /usr and packed by CPack; the run-time dependencies come from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TESSELINK_PACKAGE_BUILD_DIR:-build-package}

# Debian's compiler and linker flags, without debugging information (the package is stripped).
# They map the source folder to "." in what the compiler writes, so no build path is kept.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1" | sed 's/\(^\| \)-g\( \|$\)/\1/'; }
cppflags=$(flags CPPFLAGS)
ldflags=$(flags LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTESSELINK_BUILD_TESTS=OFF -DTESSELINK_BUILD_BENCH=OFF -DTESSELINK_SANITIZE=OFF \
  "-DCMAKE_C_FLAGS=$(flags CFLAGS) $cppflags" "-DCMAKE_CXX_FLAGS=$(flags CXXFLAGS) $cppflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$build"
rm -f "$build"/package/tesselink_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/tesselink_*.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
