#!/usr/bin/env bash
# Runs the QV8T demo on this machine: simulated field units on pseudo-terminals, the polling
# server, the display client, and the configurator on a simulated line of its own, with
# configurations of the demo's own in .demo/ (never the user's settings). The client's demo login
# and password are printed at start.
#
#   scripts/run.sh                        build, then run the demo
#   QV8T_DEMO_PORT=5001 scripts/run.sh    another TCP port for the relay (default 5000)
#   QV8T_BUILD_DIR=out scripts/run.sh     another build folder (default build)
#   scripts/run.sh --web                  also show the virtual display in a browser: VNC and
#                                         noVNC on 127.0.0.1 only (QV8T_WEB_PORT, default 6080)
#
# Display clients connect to 127.0.0.1:<port>. Without a display the programs run on a virtual
# one (one Xvfb for all). Ctrl-C, or "Выключить программу" in the server's tray menu, ends the
# demo; the programs it started are stopped and their port links removed, and nothing is left in
# the temporary folder. .demo/ keeps the configuration (rewritten on every run) and the programs'
# logs.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${QV8T_BUILD_DIR:-build}"
DEMO_DIR="$PWD/.demo"
PORT="${QV8T_DEMO_PORT:-5000}"
WEB_PORT="${QV8T_WEB_PORT:-6080}"
WEB=0
for arg in "$@"; do
  case "$arg" in
    --web) WEB=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$WEB" -eq 1 ]; then scripts/install-deps.sh --web; else scripts/install-deps.sh; fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2 --target pollsrv unitsim meterview unitcfg

UNITSIM="$BUILD_DIR/tools/unitsim/unitsim"
POLLSRV="$BUILD_DIR/pollsrv/pollsrv"
METERVIEW="$BUILD_DIR/meterview/meterview"
UNITCFG="$BUILD_DIR/unitcfg/unitcfg"
DEMO_LOGIN="demo"
DEMO_PASSWORD="demo-qv8t"

export QV8T_CONFIG_DIR="$DEMO_DIR/config"
export QV8T_PORT_DIR="$DEMO_DIR/ports"
export QV8T_DATA_DIR="$DEMO_DIR/unitcfg-data"
# Qt's run-time folder lives in .demo too; unset, Qt makes /tmp/runtime-<user> and leaves it.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$DEMO_DIR/runtime}"
mkdir -p "$QV8T_CONFIG_DIR" "$QV8T_PORT_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Every program runs in a process group of its own, so stopping it also stops what it started.
started=()
stop_all() {
  local pid i
  # Newest first: the windows go before the display they are on.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill -TERM -- "-${started[i]}" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  started=()
  # unitsim removes its links when it ends; whatever a killed one left goes too.
  find "$QV8T_PORT_DIR" -maxdepth 1 -type l -name 'COM*' -delete 2>/dev/null || true
  rmdir "$QV8T_PORT_DIR" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say() { echo "run.sh: $*" >&2; }

# --- The field units (tools/unitsim/demo.conf says which; the server rows below match them).
start_units() {
  setsid "$UNITSIM" --config tools/unitsim/demo.conf >"$DEMO_DIR/unitsim.out" 2>"$DEMO_DIR/unitsim.log" </dev/null &
  started+=("$!")
  local i
  for i in $(seq 100); do
    if grep -q '^ready' "$DEMO_DIR/unitsim.out" 2>/dev/null; then
      say "units: $(head -n1 "$DEMO_DIR/unitsim.out")"
      return 0
    fi
    kill -0 "${started[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  say "unitsim did not start:"
  cat "$DEMO_DIR/unitsim.log" >&2
  return 1
}

# --- The server's configuration: row = N;name;terminal;regime;unit address;unit channel;time-out,
# terminal = T;COM name. Rows not named here are "Не подключен".
write_server_config() {
  "$POLLSRV" --provision --force --config-dir "$QV8T_CONFIG_DIR" --port "$PORT" \
    --row "1;Сушилка 1;Терминал1;По запросу;101;0;5" \
    --row "2;Сушилка 2;Терминал1;По запросу;101;1;5" \
    --row "3;Бункер;Терминал1;По запросу;102;0;5" \
    --row "4;Бункер, датчик 2;Терминал1;По запросу;102;1;5" \
    --row "5;Плотность 1;Терминал2;По запросу;103;0;5" \
    --row "6;Плотность 2;Терминал2;По запросу;103;1;5" \
    --row "7;Смеситель;Терминал2;По запросу;104;0;5" \
    --row "8;Резерв (нет ЖТР);Терминал2;По запросу;105;0;3" \
    --row "9;Транспортер;Терминал3;Активный БО;106;0;10" \
    --row "10;Элеватор;Терминал3;Активный БО;107;0;12" \
    --terminal "1;COM1;9600" --terminal "2;COM2;9600" --terminal "3;COM3;9600" >&2
}

# --- Without a display, one virtual display (Xvfb) for all programs. Xvfb itself, not xvfb-run:
# xvfb-run keeps a folder in /tmp that a TERM leaves behind; Xvfb removes its socket and lock
# when it ends. It picks a free display number and writes it to the file.
start_display() {
  if [ "$WEB" -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then return 0; fi
  unset WAYLAND_DISPLAY
  if [ "$WEB" -eq 0 ]; then
    say "no display: the programs run on a virtual one (Xvfb); their windows cannot be seen (--web shows them)"
  fi
  : >"$DEMO_DIR/xvfb.display"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DEMO_DIR/xvfb.display" \
    >"$DEMO_DIR/xvfb.log" 2>&1 </dev/null &
  started+=("$!")
  local i
  for i in $(seq 100); do
    if [ -s "$DEMO_DIR/xvfb.display" ]; then
      export DISPLAY=":$(tr -dc '0-9' <"$DEMO_DIR/xvfb.display")"
      return 0
    fi
    sleep 0.1
  done
  say "Xvfb did not start:"
  cat "$DEMO_DIR/xvfb.log" >&2
  return 1
}

# --- --web: the virtual display over VNC (x11vnc, loopback only, no password: nothing but this
# machine reaches it), and noVNC's page with its WebSocket bridge (websockify) on WEB_PORT.
start_web() {
  [ "$WEB" -eq 1 ] || return 0
  local vnc_port=$((WEB_PORT + 100))
  setsid x11vnc -display "$DISPLAY" -localhost -rfbport "$vnc_port" -forever -shared -nopw -quiet \
    >"$DEMO_DIR/x11vnc.log" 2>&1 </dev/null &
  started+=("$!")
  setsid websockify --web /usr/share/novnc "127.0.0.1:$WEB_PORT" "127.0.0.1:$vnc_port" \
    >"$DEMO_DIR/websockify.log" 2>&1 </dev/null &
  started+=("$!")
  say "the demo's desktop in a browser: http://127.0.0.1:$WEB_PORT/vnc.html?autoconnect=1&resize=scale"
}

# --- A program with windows. Sets gui_pid.
start_gui() {
  local name="$1" program="$2"
  setsid "$program" >"$DEMO_DIR/$name.log" 2>&1 </dev/null &
  started+=("$!")
  gui_pid="$!"
}

# --- The polling server.
start_server() {
  start_gui pollsrv "$POLLSRV"
  server_pid="$gui_pid"
}

# --- The display client: its settings and a demo administrator, its archive and event log in
# .demo/archive; it connects to the demo's pollsrv.
write_client_config() {
  echo "$DEMO_PASSWORD" | "$METERVIEW" --provision --force --config-dir "$QV8T_CONFIG_DIR" \
    --archive "$DEMO_DIR/archive" --server 127.0.0.1 --port "$PORT" --admin "$DEMO_LOGIN" >&2
}

start_client() {
  start_gui meterview "$METERVIEW"
  client_pid="$gui_pid"
}

# --- The configurator: unit 110 on COM4, a line the server does not poll.
write_configurator_config() {
  printf '[General]\nCurrCOMM=COM4\nAdrBO=110\nWaitAnsewer=5\nMainTableClearTimeOut=60\n' \
    >"$QV8T_CONFIG_DIR/ZuzodoDI8D_e004.ini"
}

start_configurator() {
  start_gui unitcfg "$UNITCFG"
}

start_units
start_display
start_web
write_server_config
write_client_config
start_server
start_client
write_configurator_config
start_configurator
say "unitcfg talks to unit 110 on COM4 (data folder $QV8T_DATA_DIR)"
say "pollsrv relays the measurements on TCP port $PORT (configuration in $QV8T_CONFIG_DIR)"
say "meterview: log in as '$DEMO_LOGIN' with the password '$DEMO_PASSWORD' (administrator)"
say "Ctrl-C stops the demo"

# The demo ends with the server; the client may be closed and the server goes on.
status=0
wait "$server_pid" || status=$?
if [ "$status" -ne 0 ]; then
  say "pollsrv ended with status $status:"
  tail -n 20 "$DEMO_DIR/pollsrv.log" >&2
fi
exit "$status"
