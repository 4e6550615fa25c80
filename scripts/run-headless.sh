#!/usr/bin/env bash
# Until the program's window exists, the most complete Kestrel there is: the headless program
# with all its worker threads, connected to the console simulator on this machine, playing four
# channels (USB, AM, FM and synchronous AM) of the simulator's scene on the default soundcard.
# The log goes to standard error. Ctrl+C ends it; KESTREL_RUN_SECONDS=N ends it after N seconds.
# It builds only the two programs it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kestrel-headless console-sim
port=${KESTREL_CONSOLE_PORT:-50009}
udp=${KESTREL_UDP_PORT:-50010}

# shellcheck source=scripts/run-common.sh
. scripts/run-common.sh
trap cleanup_run EXIT
start_sound_server
start_simulator "$build" "$port"

"$build/tools/kestrel-headless/kestrel-headless" --port "$port" --udp "$udp" \
  --seconds "${KESTREL_RUN_SECONDS:-0}" \
  --channel 9000,1,300,2700 \
  --channel -200000,6,-4000,4000 \
  --channel 300000,7,-6000,6000 \
  --channel 500000,10,-4000,4000
