#!/usr/bin/env bash
# The polling server's CPU and memory at work: 30 polled rows on 10 terminals (one simulated unit
# with three channels on each of ten lines at 9600 baud, answering in the long direct form), one
# display client connected. Runs unitsim and pollsrv (headless) for a while and reads the
# server's /proc/<pid>/stat and status.
#
#   bench/pollsrv_load.sh [BUILD_DIR] [SECONDS]     (defaults: build, 60)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${1:-${QV8T_BUILD_DIR:-build}}"
DURATION="${2:-60}"
WARMUP=5
UNITSIM="$BUILD_DIR/tools/unitsim/unitsim"
POLLSRV="$BUILD_DIR/pollsrv/pollsrv"
for program in "$UNITSIM" "$POLLSRV"; do
  [ -x "$program" ] || { echo "pollsrv_load: $program is not built" >&2; exit 2; }
done

. bench/lib.sh
bench_setup load
export QV8T_NO_MODAL=1

units=()
rows=()
terminals=()
for t in $(seq 1 10); do
  units+=(--line "COM$t" --unit "$t,form=direct69,channels=0-2")
  terminals+=(--terminal "$t;COM$t;9600")
  for ch in 0 1 2; do
    rows+=(--row "$(( (t - 1) * 3 + ch + 1 ));Канал $t.$ch;Терминал$t;По запросу;$t;$ch;5")
  done
done

bench_unitsim "$UNITSIM" "${units[@]}"

port=$(( 20000 + RANDOM % 20000 ))
"$POLLSRV" --provision --config-dir "$QV8T_CONFIG_DIR" --port "$port" "${rows[@]}" "${terminals[@]}" >/dev/null
"$POLLSRV" >"$WORK/pollsrv.log" 2>&1 </dev/null &
server=$!
pids+=("$server")

# One display client, counting what it receives.
for _ in $(seq 100); do
  socat -u "TCP:127.0.0.1:$port" "OPEN:$WORK/client.bin,creat,append" 2>/dev/null &
  client=$!
  sleep 0.1
  if kill -0 "$client" 2>/dev/null; then pids+=("$client"); break; fi
done

ticks=$(getconf CLK_TCK)
cpu_ticks() { bench_cpu_ticks "$server"; }
status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$server/status"; }

sleep "$WARMUP"
start_ticks=$(cpu_ticks)
start_ns=$(date +%s%N)
start_frames=$(tr -cd '\n' <"$WORK/client.bin" | wc -c)
rss_min=$(status_kib VmRSS)
rss_max=$rss_min
for _ in $(seq "$DURATION"); do
  sleep 1
  rss=$(status_kib VmRSS)
  (( rss < rss_min )) && rss_min=$rss
  (( rss > rss_max )) && rss_max=$rss
done
end_ticks=$(cpu_ticks)
end_ns=$(date +%s%N)
end_frames=$(tr -cd '\n' <"$WORK/client.bin" | wc -c)

awk -v used=$(( end_ticks - start_ticks )) -v hz="$ticks" -v ns=$(( end_ns - start_ns )) \
    -v frames=$(( end_frames - start_frames )) -v rssmin="$rss_min" -v rssmax="$rss_max" \
    -v hwm="$(status_kib VmHWM)" 'BEGIN {
  secs = ns / 1e9
  printf "pollsrv, 30 polled rows on 10 terminals, 1 client, %.0f s measured\n", secs
  printf "  CPU           %.2f %% of one core (%.2f s user+system)\n", 100 * used / hz / secs, used / hz
  printf "  RSS           %.1f .. %.1f MiB (peak %.1f MiB)\n", rssmin / 1024, rssmax / 1024, hwm / 1024
  printf "  relayed       %d frames (%.2f per second)\n", frames, frames / secs
}'
