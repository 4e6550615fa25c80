# Shared by scripts/run.sh and scripts/run-headless.sh (sourced): a sound server when none
# answers, and the console simulator playing its four-signal scene. cleanup_run stops both.

started_pulse_dir=""
simulator=""

# Starts PulseAudio for this run when no sound server answers. Clients find it by PULSE_SERVER,
# so the caller's XDG_RUNTIME_DIR stays as it was.
start_sound_server() {
  if pactl info >/dev/null 2>&1; then
    return
  fi
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "run: no sound server is running and pulseaudio is not installed" >&2
    exit 1
  fi
  echo "run: no sound server is running; starting PulseAudio for this run" >&2
  started_pulse_dir=$(mktemp -d /tmp/kestrel-run.XXXXXX)
  XDG_RUNTIME_DIR=$started_pulse_dir pulseaudio --daemonize=yes -n --exit-idle-time=-1 \
    --load=module-native-protocol-unix --load=module-always-sink >/dev/null 2>&1
  export PULSE_SERVER="unix:$started_pulse_dir/pulse/native"
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
}

# The simulator at 2 MS/s: a tone 10 kHz above the centre, AM at -200 kHz, FM at +300 kHz and
# AM at +500 kHz.
start_simulator() {
  "$1/tools/console-sim/console-sim" --port "$2" --rate 2000000 \
    --tone 10000,-20 --am -200000,-20,400,0.8 --fm 300000,-20,700,3000 --am 500000,-20,1300,0.8 &
  simulator=$!
  sleep 0.5
}

cleanup_run() {
  if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; fi
  if [ -n "$started_pulse_dir" ]; then
    XDG_RUNTIME_DIR=$started_pulse_dir pulseaudio --kill 2>/dev/null || true
    rm -rf "$started_pulse_dir"
  fi
}
