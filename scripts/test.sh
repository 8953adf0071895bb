#!/usr/bin/env bash
# Builds QV8T and runs every test suite. Installs the Debian packages it needs first (only the
# missing ones; apt-get runs through sudo when this is not root). Exits non-zero when anything
# fails to build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${QV8T_BUILD_DIR:-build}"

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2
# --no-tests=error: a build that registered no tests is a failure, not a pass.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 --timeout 300 --no-tests=error
