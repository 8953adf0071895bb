#!/usr/bin/env bash
# On a machine where the project's packages are installed, scripts/install-deps.sh ends without
# calling apt-get or sudo (no network, no root needed for run.sh and test.sh).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
script="$here/../../scripts/install-deps.sh"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$fake" > "$fake/$tool"
  chmod +x "$fake/$tool"
done
out="$(PATH="$fake:$PATH" bash "$script" 2>&1)"
status=$?
if [ -e "$fake/called" ]; then
  echo "install-deps.sh asked apt on an installed machine:"
  cat "$fake/called"
  echo "$out"
  exit 1
fi
if [ "$status" -ne 0 ] || [ -n "$out" ]; then
  echo "install-deps.sh: exit status $status, output: $out"
  exit 1
fi
echo "no apt called"
