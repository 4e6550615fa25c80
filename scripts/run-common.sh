# Shared by scripts/run.sh and scripts/run-headless.sh (sourced): a sound server when none
# answers, the demo profile, and the console simulator playing its four-signal scene.
# cleanup_run stops the server and the simulator.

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

# Writes a fresh demo profile into folder $1 (config/ and data/, for XDG_CONFIG_HOME and
# XDG_DATA_HOME), with the programs of build folder $2, for the simulator on TCP port $3 and
# UDP port $4: settings in QSettings' own form ("::" is written %3A%3A) that auto-connect with
# demodulation on and lay the panes out 2 rows x 3 columns (the four channels and the console
# pane in sight), and a definitions file with one set on the simulator's four signals. Every
# channel names the sound server's default output as the soundcard list shows it, so the sound
# server must run first.
write_demo_profile() {
  local folder=$1 build=$2 port=$3 udp=$4 default="" name="" number=0
  if default=$("$build/tools/kestrel-headless/kestrel-headless" --default-soundcard); then
    name=$(printf '%s\n' "$default" | sed -n 1p)
    number=$(printf '%s\n' "$default" | sed -n 2p)
  else
    echo "run: the sound server has no default output; the demo's channels will be silent" >&2
  fi
  name=$(printf '%s' "$name" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g')
  rm -rf "$folder"
  mkdir -p "$folder/config/Vantreco-Kestrel" "$folder/data/Vantreco"
  cat >"$folder/config/Vantreco-Kestrel/Kestrel.conf" <<CONF
[Options]
CConnectDlg%3A%3Am_bAutoConnect=1
CConnectDlg%3A%3Am_strAddress=127.0.0.1
CConnectDlg%3A%3Am_strPort=$port
CConnectDlg%3A%3Am_strUDP=$udp
CConnectDlg%3A%3Am_strPassword=
CMainFrame%3A%3AAutoConnect=1
CMainFrame%3A%3ADemodEnable=1
CKestrelView%3A%3AChannelSelection%3A%3ATitle=Simulator scene
CKestrelView%3A%3Am_nDecoderRows=2
CKestrelView%3A%3Am_nDecoderColumns=3
CONF
  local card="SoundcardIndex=\"$number\" SoundcardName=\"$name\""
  cat >"$folder/data/Vantreco/KestrelChannelDefns.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Vantreco-Kestrel Description="Channel definitions">
	<Defn Title="Simulator scene" EnableCenter="1" CenterFrequency="10000000">
		<Channel Title="Tone (USB)" Enable="1" Audio="1" Mode="1" Frequency="10009000" BandwidthHz="2400" FilterLow="300" FilterHigh="2700" FilterWidth="2400" $card />
		<Channel Title="AM" Enable="1" Audio="1" Mode="6" Frequency="9800000" BandwidthHz="8000" FilterLow="-4000" FilterHigh="4000" FilterWidth="8000" $card />
		<Channel Title="FM" Enable="1" Audio="1" Mode="7" Frequency="10300000" BandwidthHz="12000" FilterLow="-6000" FilterHigh="6000" FilterWidth="12000" $card />
		<Channel Title="Synchronous AM" Enable="1" Audio="1" Mode="10" Frequency="10500000" BandwidthHz="8000" FilterLow="-4000" FilterHigh="4000" FilterWidth="8000" $card />
	</Defn>
</Vantreco-Kestrel>
XML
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
