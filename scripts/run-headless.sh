#!/usr/bin/env bash
# Until the program's window exists, the most complete Kestrel there is: the headless program
# with all its worker threads, connected to the console simulator on this machine, playing four
# channels (USB, AM, FM and synchronous AM) of the simulator's scene on the default soundcard.
# The log goes to standard error. Ctrl+C ends it; KESTREL_RUN_SECONDS=N ends it after N seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
port=${KESTREL_CONSOLE_PORT:-50009}
udp=${KESTREL_UDP_PORT:-50010}

started_pulse=""
if ! pactl info >/dev/null 2>&1; then
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "run: no sound server is running and pulseaudio is not installed" >&2
    exit 1
  fi
  echo "run: no sound server is running; starting PulseAudio for this run" >&2
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/kestrel-run.XXXXXX)
    export XDG_RUNTIME_DIR
  fi
  pulseaudio --daemonize=yes -n --exit-idle-time=-1 --load=module-native-protocol-unix \
    --load=module-always-sink >/dev/null 2>&1
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  started_pulse=yes
fi

"$build/tools/console-sim/console-sim" --port "$port" --rate 2000000 \
  --tone 10000,-20 --am -200000,-20,400,0.8 --fm 300000,-20,700,3000 --am 500000,-20,1300,0.8 &
simulator=$!
cleanup() {
  kill "$simulator" 2>/dev/null || true
  if [ -n "$started_pulse" ]; then pulseaudio --kill 2>/dev/null || true; fi
}
trap cleanup EXIT
sleep 0.5

"$build/tools/kestrel-headless/kestrel-headless" --port "$port" --udp "$udp" \
  --seconds "${KESTREL_RUN_SECONDS:-0}" \
  --channel 9000,1,300,2700 \
  --channel -200000,6,-4000,4000 \
  --channel 300000,7,-6000,6000 \
  --channel 500000,10,-4000,4000
