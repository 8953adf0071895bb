#!/usr/bin/env bash
# Runs the QV8T system on this machine. For now it only installs the packages and builds;
# the demo (simulated units, polling server, display client) is not assembled yet.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2

echo "QV8T is built in build/, but the demo is not assembled yet: nothing was started." >&2
exit 2
