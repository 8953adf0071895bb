#!/usr/bin/env bash
# Builds the Debian packages from a configured and built folder (default build/), checks each
# with lintian and against the files it must hold, unpacks them into a temporary root and runs
# every program's --help from there, with no display. Exits non-zero on the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="$(cd "${1:-build}" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; exit 1; }
ROOT="$WORK/root"
mkdir -p "$ROOT"
fail=0

# What each package must hold besides its program, its man page, its copyright and changelog.
declare -A EXTRA=(
  [pollsrv]="lib/systemd/system/qv8t-pollsrv.service"
  [meterview]="usr/share/doc/qv8t-meterview/help/index.html"
  [unitcfg]=""
  [unitsim]=""
)
for prog in pollsrv meterview unitcfg unitsim; do
  debs=("$WORK"/out/qv8t-"$prog"_*.deb)
  deb="${debs[0]}"
  if [ ! -f "$deb" ]; then echo "package-test: no package qv8t-$prog"; fail=1; continue; fi
  files="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')"
  must="usr/bin/$prog usr/share/man/man1/$prog.1.gz usr/share/doc/qv8t-$prog/copyright usr/share/doc/qv8t-$prog/changelog.gz ${EXTRA[$prog]}"
  if [ "$prog" != unitsim ]; then
    must="$must usr/share/applications/qv8t-$prog.desktop usr/share/icons/hicolor/scalable/apps/qv8t-$prog.svg"
    for size in 16 24 32 48 64 128 256; do must="$must usr/share/icons/hicolor/${size}x${size}/apps/qv8t-$prog.png"; done
  fi
  for f in $must; do
    if ! grep -qx "$f" <<<"$files"; then echo "package-test: qv8t-$prog lacks $f"; fail=1; fi
  done
  # Nothing outside the folders a package of ours may write to.
  stray="$(grep -vE '^(usr/(bin|share/(man|doc|applications|icons))|lib/systemd/system)(/|$)|/$' <<<"$files" || true)"
  if [ -n "$stray" ]; then
    echo "package-test: qv8t-$prog holds unexpected files:"; echo "$stray"
    fail=1
  fi
  if ! lintian --fail-on error "$deb" >"$WORK/lintian-$prog.log" 2>&1; then
    echo "package-test: lintian errors in qv8t-$prog:"; cat "$WORK/lintian-$prog.log"; fail=1
  fi
  dpkg-deb -x "$deb" "$ROOT"
done

for prog in pollsrv meterview unitcfg unitsim; do
  [ -x "$ROOT/usr/bin/$prog" ] || continue
  if ! out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$ROOT/usr/bin/$prog" --help 2>&1)"; then
    echo "package-test: $prog --help failed:"; echo "$out"; fail=1
  elif ! grep -qi "usage\|options" <<<"$out"; then
    echo "package-test: $prog --help printed no usage:"; echo "$out"; fail=1
  fi
done

for desktop in "$ROOT"/usr/share/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail=1
done
# The unit as installed, its program taken from the unpacked root.
sed "s|/usr/bin/pollsrv|$ROOT/usr/bin/pollsrv|" "$ROOT/lib/systemd/system/qv8t-pollsrv.service" >"$WORK/qv8t-pollsrv.service"
if ! systemd-analyze verify --man=no "$WORK/qv8t-pollsrv.service"; then fail=1; fi

if [ "$fail" -ne 0 ]; then echo "package-test: FAILED"; exit 1; fi
echo "package-test: $(ls "$WORK"/out/*.deb | wc -l) packages built, checked and run from their files"
