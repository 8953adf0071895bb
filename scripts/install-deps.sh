#!/usr/bin/env bash
# Installs every Debian package QV8T needs to build, test and run. Safe to run again:
# it only asks apt for what is missing, so a second run on an installed machine calls no apt.
# Every name is a real package, never a virtual one (dpkg-query never reports a virtual package
# installed): Qt Serial Port's headers come in qt6-serialport-dev.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-l10n-tools qt6-translations-l10n
  libqcustomplot-dev
  libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils imagemagick xdotool
  fonts-dejavu-core
  socat procps
  locales
  clang libclang-rt-dev
  libsystemd-dev
  dpkg-dev help2man librsvg2-bin lintian desktop-file-utils
)

# run.sh --web: the virtual display in a browser.
if [ "${1:-}" = "--web" ]; then PACKAGES+=(x11vnc novnc websockify); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
