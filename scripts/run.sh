#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Kestrel and runs it against the console simulator:
# the sound server (started when none runs), a fresh demo profile under build/run/ (settings
# that auto-connect to the simulator with demodulation on and show 2 x 3 panes, and a channel set
# on the simulator's four signals, each played on the sound server's default output), then the
# program's window. Without a display it runs on Xvfb and saves the screen to
# build/run/screen.png every 5 seconds. Ctrl+C ends it; KESTREL_RUN_SECONDS=N ends it after N seconds.
# scripts/run-headless.sh runs the program without its window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
# Only what this script runs, so the window comes up soon on a fresh machine: the program and its
# FFT wisdom helper, the simulator, and the headless program that names the default soundcard.
# scripts/test.sh builds everything.
cmake --build build --target kestrel kestrel-fft-wisdom console-sim kestrel-headless

build=$root/build
run=$build/run
port=${KESTREL_CONSOLE_PORT:-50009}
udp=${KESTREL_UDP_PORT:-50010}
runtime=${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}/VantrecoKestrel-$(id -u)}

# One Kestrel per user: the running one holds this lock (see the README).
if [ -e "$runtime/VantrecoKestrel.lock" ]; then
  owner=$(head -n 1 "$runtime/VantrecoKestrel.lock" 2>/dev/null || true)
  if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
    echo "run: Kestrel is already running for this user (process $owner); close it first" >&2
    exit 1
  fi
fi

# shellcheck source=scripts/run-common.sh
. scripts/run-common.sh
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  cleanup_run
}
trap cleanup EXIT
start_sound_server
write_demo_profile "$run" "$build" "$port" "$udp"
start_simulator "$build" "$port"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; running on Xvfb and saving the screen to $run/screen.png every 5 s" >&2
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$run/xvfb.display" 2>"$run/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$run/xvfb.display" ] && break; sleep 0.1; done
  export DISPLAY=":$(tr -d '\n' <"$run/xvfb.display")"
  (
    while kill -0 "$xvfb" 2>/dev/null; do
      sleep 5
      import -display "$DISPLAY" -window root "png:$run/screen.png.new" 2>/dev/null &&
        mv "$run/screen.png.new" "$run/screen.png"
    done
  ) &
fi

limit=()
if [ -n "${KESTREL_RUN_SECONDS:-}" ]; then limit=(timeout --signal=TERM "$KESTREL_RUN_SECONDS"); fi
set +e
XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" "${limit[@]}" "$build/shell/ui/kestrel"
status=$?
set -e
if [ "$status" = 124 ]; then status=0; fi
exit "$status"
