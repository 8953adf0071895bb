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
# The Debian packages: built, checked (lintian, file lists, the unit) and run from their files.
timeout 600 scripts/package-test.sh "$BUILD_DIR"

# The fuzz targets, built with clang in a folder of their own and run for a few seconds each.
if command -v clang++ >/dev/null 2>&1; then
  FUZZ_DIR="${QV8T_FUZZ_BUILD_DIR:-build-fuzz}"
  cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQV8T_FUZZ=ON -DQV8T_BUILD_TESTS=OFF -DQV8T_BUILD_BENCH=OFF
  cmake --build "$FUZZ_DIR" -j2 --target fuzz
  ctest --test-dir "$FUZZ_DIR" --output-on-failure -j2 --timeout 300 -L fuzz --no-tests=error
fi
