# A sound server of the end-to-end case's own, shared by kira's and kira.exe's (under
# Wine): PulseAudio with one null sink, whose monitor parec records, so that what the
# program plays can be measured. Sourced (after x_session.sh) by a case script that
# defines fail, work, kira_pid and program_name, and whose cleanup calls stop_pulse.

pulse_sink=kira_test         # The only sink, so every client's default
pulse_rate=44100             # Frames per second of the recording
pulse_chunk_s=2              # Seconds of sound in each recording
pulse_record_limit_s=60      # A recording that takes longer than this means the server stalled
pulse_sound_floor=100        # RMS of 16-bit samples (about -50 dBFS) below which a recording is silence
pulse_skip_status=77         # ctest's SKIP_RETURN_CODE for these cases
pulse_start_s=30             # The server serves within a second; a busy machine may take longer
pulse_pid=""
pulse_rms=""

# Starts the server in $work/pulse and points this shell's clients at it (the server's
# socket, and a cookie and client set-up of its own, so that nothing of the user's is read
# or written), then waits until it serves. A server that ends before it serves skips the
# case with its last words: the machine does not allow it (no shared memory, say), which
# no change to the program would mend; unless it refused the options given here.
start_pulse() {
  local dir=$work/pulse tool
  for tool in pulseaudio pactl parec; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh packages test installs it)"
  done
  mkdir -p "$dir"
  # -n: only the modules named here; the native protocol without cookies, as only this
  # case's programs can reach the socket in its private folder. The server ends with
  # this shell even when the shell is killed (a test's time limit) and cannot clean up.
  (
    export HOME=$dir XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir XDG_CONFIG_HOME=$dir/config
    exec setpriv --pdeathsig TERM pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --realtime=no --high-priority=no --log-target=stderr \
      --load="module-null-sink sink_name=$pulse_sink" \
      --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1"
  ) >"$dir/server.log" 2>&1 &
  pulse_pid=$!
  : >"$dir/client.conf"
  export PULSE_SERVER=unix:$dir/native PULSE_COOKIE=$dir/cookie PULSE_CLIENTCONFIG=$dir/client.conf
  local deadline=$((SECONDS + pulse_start_s))
  until timeout 5 pactl info >/dev/null 2>&1; do
    if ! kill -0 "$pulse_pid" 2>/dev/null; then
      grep -q 'Failed to parse' "$dir/server.log" &&
        fail "the PulseAudio server refused this case's options: $(grep '^E: ' "$dir/server.log")"
      echo "$program_name sound: skipped: the PulseAudio server could not start here:" \
        "$(grep -v '^W: ' "$dir/server.log" | tail -n 3)" >&2
      exit "$pulse_skip_status"
    fi
    [ $SECONDS -lt $deadline ] || fail "the PulseAudio server did not serve within $pulse_start_s s: $(tail -n 3 "$dir/server.log")"
    sleep 0.1
  done
}

stop_pulse() {
  [ -n "$pulse_pid" ] || return 0
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=""
}

# Waits up to $1 seconds, while the program runs, until a stream plays into the sink.
wait_sink_input() {
  local deadline=$((SECONDS + $1))
  until [ -n "$(timeout 5 pactl list short sink-inputs 2>/dev/null)" ]; do
    kill -0 "$kira_pid" 2>/dev/null || fail "$program_name ended before it played into the sound server"
    [ $SECONDS -lt $deadline ] || fail "$program_name played nothing into the sound server within $1 s"
    sleep 0.1
  done
}

# Records pulse_chunk_s of the sink's monitor (16-bit stereo) into $1 and sets pulse_rms
# to the recording's RMS. The recording is measured in bytes, not in time: a busy machine
# starts parec late. The monitor runs on the server's clock, so the time limit is only
# there to end a server that stalls.
record_sink() {
  local bytes=$((pulse_rate * 4 * pulse_chunk_s))
  timeout "$pulse_record_limit_s" parec -d "$pulse_sink.monitor" --raw --format=s16le --rate="$pulse_rate" \
    --channels=2 2>/dev/null | head -c "$bytes" >"$1" || true
  [ "$(stat -c %s "$1")" -eq "$bytes" ] ||
    fail "parec recorded $(stat -c %s "$1") bytes of the sink within $pulse_record_limit_s s, expected $bytes"
  pulse_rms=$(od -An -v -td2 -w2 "$1" | awk '{ sum += $1 * $1; n++ } END { printf "%d", sqrt(sum / n) }')
}

# Records the sink again and again until a recording holds sound, while the program runs,
# up to $1 recordings; fails if none does.
expect_sound() {
  for _ in $(seq "$1"); do
    kill -0 "$kira_pid" 2>/dev/null || fail "$program_name ended while its sound was awaited"
    record_sink "$work/sound.raw"
    [ "$pulse_rms" -ge "$pulse_sound_floor" ] && return 0
  done
  fail "the sound server's sink heard only silence in $1 recordings of $pulse_chunk_s s (RMS $pulse_rms)"
}
