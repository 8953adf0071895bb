#!/usr/bin/env bash
# The configurator's CPU while it holds an open port on which nothing arrives (a unit in query
# mode that nobody asks). The port is read when it reports data, so an idle configurator should
# cost next to nothing. Runs unitsim and unitcfg (headless) and reads /proc/<pid>/stat.
#
#   bench/unitcfg_idle.sh [BUILD_DIR] [SECONDS]     (defaults: build, 30)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${1:-${QV8T_BUILD_DIR:-build}}"
DURATION="${2:-30}"
WARMUP=3
UNITSIM="$BUILD_DIR/tools/unitsim/unitsim"
UNITCFG="$BUILD_DIR/unitcfg/unitcfg"
for program in "$UNITSIM" "$UNITCFG"; do
  [ -x "$program" ] || { echo "unitcfg_idle: $program is not built" >&2; exit 2; }
done

. bench/lib.sh
bench_setup idle
bench_unitsim "$UNITSIM" --line COM1 --unit 101

printf '[General]\nCurrCOMM=COM1\nAdrBO=101\nWaitAnsewer=60\nMainTableClearTimeOut=60\n' >"$QV8T_CONFIG_DIR/ZuzodoDI8D_e004.ini"
"$UNITCFG" >"$WORK/unitcfg.log" 2>&1 </dev/null &
cfg=$!
pids+=("$cfg")

ticks=$(getconf CLK_TCK)
cpu_ticks() { bench_cpu_ticks "$cfg"; }

sleep "$WARMUP"  # the port is opened 1 s after start
[ -e "$QV8T_PORT_DIR/COM1" ] && fuser "$(readlink -f "$QV8T_PORT_DIR/COM1")" >/dev/null 2>&1 \
  || echo "unitcfg_idle: warning: the port does not look open" >&2
start_ticks=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$DURATION"
end_ticks=$(cpu_ticks)
end_ns=$(date +%s%N)

awk -v used=$(( end_ticks - start_ticks )) -v hz="$ticks" -v ns=$(( end_ns - start_ns )) 'BEGIN {
  secs = ns / 1e9
  printf "unitcfg, port open, no traffic, %.0f s measured\n", secs
  printf "  CPU           %.2f %% of one core (%.2f s user+system)\n", 100 * used / hz / secs, used / hz
}'
