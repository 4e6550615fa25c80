#!/usr/bin/env bash
# Makes the README's pictures: Kestrel on a private X server of 1600 x 900, connected to the
# console simulator with four channels, after the waterfall has filled; the program's own Screen
# Capture, once in the saved look (docs/kestrel.png) and once in a dark one
# (docs/kestrel-black.png). Usage: scripts/screenshots.sh [build folder, default build]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shot=$build/tools/kestrel-shot/kestrel-shot
sim=$build/tools/console-sim/console-sim
for tool in "$shot" "$sim"; do
  [ -x "$tool" ] || { echo "screenshots: build $tool first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb

centre=7100000
"$sim" --port 0 --rate 2000000 --centre "$centre" --noise -75 \
  --am 100000,-30,1000,0.8 --fm -250000,-35,800,3000 --tone 400000,-45 --tone -50000,-50 \
  --tone 620000,-60 --am -600000,-40,400,0.5 --signal "$((centre + 100000)),6000,6" \
  >"$work/sim.log" 2>&1 &
pids+=($!)
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^console-sim listening on [^:]*:\([0-9]*\).*/\1/p' "$work/sim.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "screenshots: the console simulator did not start" >&2; exit 1; }

udp=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

mkdir -p "$root/docs"
for pair in "3:kestrel.png" "4:kestrel-black.png"; do
  theme=${pair%%:*}
  out=$root/docs/${pair#*:}
  "$shot" --isolated --fill-screen --console-port "$port" --udp-port "$udp" --centre "$centre" \
    --theme "$theme" --settle-ms 12000 --out "$out"
done
