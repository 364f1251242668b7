#!/usr/bin/env bash
# Inspects the Debian package as it was built: its name and control fields, its files and their
# modes, no path of the build machine inside, manual pages without warnings, a valid desktop
# entry and metainfo, and lintian without errors.
# Usage: package_contents.sh PACKAGE_DIR VERSION SOURCE_DIR BUILD_DIR
set -euo pipefail
package_dir=$1
version=$2
source_dir=$3
build_dir=$4
label="package contents"
fail() {
  echo "$label: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb="$package_dir/tesselink_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb (built by scripts/package.sh)"

# Control fields: the version of the build, the libraries dpkg-shlibdeps found (the window's
# toolkit, the capture modules' libraries, the exports' encoders), and what the programs open
# by name.
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Homepage >"$work/fields"
grep -qx "Package: tesselink" "$work/fields" || fail "wrong package name: $(cat "$work/fields")"
grep -qx "Version: $version" "$work/fields" || fail "the version is not $version"
grep -qx "Architecture: $arch" "$work/fields" || fail "the architecture is not $arch"
grep -q "^Maintainer: .* <.*@.*>$" "$work/fields" || fail "no maintainer address"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libc6 libstdc++6 libqt6widgets6 libqt6svg6 libx11-6 libxfixes3 libfreetype6 \
  liblzma5 libwebp7 libpipewire-0.3-0 libsystemd0 libgif7 libimagequant0 libwebpmux3 \
  libavcodec59 libavformat59 libavutil57 libswscale6 fonts-dejavu-core; do
  [[ ", $depends," == *", $dependency "* || ", $depends," == *", $dependency,"* ]] ||
    fail "Depends lacks $dependency: $depends"
done

# The files, each where a Linux program keeps it, root's, with the usual modes.
dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $1, $2, $6}' | sort -k3 >"$work/files"
expected=(
  "./usr/bin/tesselink" "./usr/bin/tesselink-cli"
  "./usr/lib/$multiarch/tesselink/tesselink-capture-x11.so"
  "./usr/lib/$multiarch/tesselink/tesselink-capture-wayland.so"
  "./usr/share/applications/tesselink.desktop" "./usr/share/mime/packages/tesselink.xml"
  "./usr/share/icons/hicolor/scalable/apps/tesselink.svg"
  "./usr/share/man/man1/tesselink.1.gz" "./usr/share/man/man1/tesselink-cli.1.gz"
  "./usr/share/bash-completion/completions/tesselink-cli"
  "./usr/share/doc/tesselink/copyright" "./usr/share/doc/tesselink/changelog.gz"
)
for file in "${expected[@]}"; do
  grep -q " $file\$" "$work/files" || fail "$file is missing; the package holds: $(cat "$work/files")"
done
grep -q " ./usr/share/metainfo/.*\.metainfo\.xml\$" "$work/files" || fail "no metainfo file"
while read -r mode owner path; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case $path in
    ./usr/bin/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    ./usr/lib/"$multiarch"/tesselink/*.so | ./usr/share/*) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
    *) fail "$path is outside the program's folders" ;;
  esac
done <"$work/files"

# Nothing of the build machine inside: no source or build path, no library search path.
dpkg-deb -x "$deb" "$work/root"
for path in "$source_dir" "$build_dir"; do
  if found=$(grep -rlF -- "$path" "$work/root"); then fail "$path is written in: $found"; fi
done
for program in "$work/root/usr/bin/"* "$work/root/usr/lib/$multiarch/tesselink/"*.so; do
  if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then fail "$program has a search path"; fi
  file -b "$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# The manual pages render without a warning; the desktop entry and the metainfo are valid.
for page in "$work/root/usr/share/man/man1/"*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot show $page"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
desktop-file-validate "$work/root/usr/share/applications/tesselink.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml >"$work/appstream" ||
  fail "the metainfo is not valid: $(cat "$work/appstream")"

# lintian: no error (its warnings and notes are shown).
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
sed 's/^/  lintian: /' "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi
echo "$label: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, $(wc -l <"$work/files") files"
