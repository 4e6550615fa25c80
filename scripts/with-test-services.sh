#!/usr/bin/env bash
# Runs a command with the services the tests need, all private and temporary: XDG folders, a
# session bus, and a PulseAudio server with 16 null sinks ("kestrel_sink_1" .. "kestrel_sink_16",
# described as "Kestrel Test Sink 1" ..), and an X server (Xvfb) for the few smoke tests that need a
# real display, named in KESTREL_TEST_DISPLAY (DISPLAY itself is left alone: widget tests run
# offscreen), and an unlocked keyring on the session bus. Everything is stopped and removed
# afterwards.
set -euo pipefail

work=$(mktemp -d /tmp/kestrel-services.XXXXXX)
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# The private data folder comes first, so that it takes the program's shared data; the system's
# follow, as on a user's machine, so that Qt finds the MIME database (without it, the file dialog
# shows a folder's files only if it happens to re-sort after they were read).
export XDG_DATA_DIRS="$work/data-dirs:/usr/local/share:/usr/share" TMPDIR="$work/tmp" HOME="$work/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/data-dirs" "$TMPDIR" "$HOME"
export KESTREL_TEST_SINKS=16

pulse_pid=""
xvfb_pid=""
stop_services() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
    pulse_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid" || true)
  fi
  if [ -n "$pulse_pid" ]; then
    # A test that froze the server (SIGSTOP) and died before thawing it must not leave it behind.
    kill -CONT "$pulse_pid" 2>/dev/null || true
    kill "$pulse_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pulse_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap stop_services EXIT

if command -v pulseaudio >/dev/null 2>&1; then
  pulseaudio --daemonize=yes -n --exit-idle-time=-1 --disallow-exit \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=kestrel_sink_1 rate=48000 channels=1 sink_properties=device.description=Kestrel_Test_Sink_1" \
    >"$work/pulse.log" 2>&1 || true
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  if pactl info >/dev/null 2>&1; then
    for n in $(seq 2 "$KESTREL_TEST_SINKS"); do
      pactl load-module module-null-sink sink_name="kestrel_sink_$n" rate=48000 channels=1 \
        sink_properties=device.description="Kestrel_Test_Sink_$n" >/dev/null
    done
    export KESTREL_TEST_PULSE=1
  else
    echo "with-test-services: the private PulseAudio server did not start; sound tests skip" >&2
    cat "$work/pulse.log" >&2 || true
  fi
else
  echo "with-test-services: pulseaudio is not installed; sound tests skip" >&2
fi

if command -v Xvfb >/dev/null 2>&1; then
  # -displayfd picks a free display and writes its number once the server accepts clients.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/xvfb.display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
  if [ -s "$work/xvfb.display" ]; then
    export KESTREL_TEST_DISPLAY=":$(tr -d '\n' <"$work/xvfb.display")"
  else
    echo "with-test-services: Xvfb did not start; display smoke tests skip" >&2
  fi
else
  echo "with-test-services: Xvfb is not installed; display smoke tests skip" >&2
fi

if command -v dbus-run-session >/dev/null 2>&1; then
  # An unlocked keyring (Secret Service) on the private bus, unlocked before any client asks,
  # for the password store's tests; KESTREL_TEST_KEYRING says it answers.
  dbus-run-session -- bash -c '
    if command -v gnome-keyring-daemon >/dev/null 2>&1 &&
       unlocked=$(printf kestrel-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null); then
      eval "$unlocked"
      export GNOME_KEYRING_CONTROL KESTREL_TEST_KEYRING=1
    else
      echo "with-test-services: no keyring on the private bus; keyring tests skip" >&2
    fi
    exec "$@"' bash "$@"
else
  "$@"
fi
