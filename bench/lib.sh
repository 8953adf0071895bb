# What the shell benchmarks share: a work folder removed at the end with the programs they
# started, unitsim started and waited for, and a process's CPU time. Source it after `set -e`.

# bench_setup NAME: $WORK, the settings, port and data folders in it, and the clean-up trap.
bench_setup() {
  WORK="$(mktemp -d "${TMPDIR:-/tmp}/qv8t-$1.XXXXXX")"
  export QV8T_CONFIG_DIR="$WORK/config" QV8T_PORT_DIR="$WORK/ports" QV8T_DATA_DIR="$WORK/data" QT_QPA_PLATFORM=offscreen
  mkdir -p "$QV8T_CONFIG_DIR" "$QV8T_PORT_DIR"
  pids=()
  trap bench_finish EXIT
}

bench_finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}

# bench_unitsim UNITSIM ARGS...: starts it and returns once its links exist.
bench_unitsim() {
  local program="$1"
  shift
  "$program" "$@" >"$WORK/unitsim.out" 2>"$WORK/unitsim.log" </dev/null &
  pids+=("$!")
  for _ in $(seq 100); do
    grep -q '^ready' "$WORK/unitsim.out" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$WORK/unitsim.log" >&2
  return 1
}

# bench_cpu_ticks PID: user + system time in clock ticks.
bench_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
