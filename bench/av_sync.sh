#!/usr/bin/env bash
# How far the live show's picture runs ahead of (negative) or behind (positive) its sound,
# measured through a PulseAudio server of its own with a null sink. kira plays a click
# track (a 100 ms burst of the bass bin's tone every second) in a window under its own
# Xvfb; the sink's monitor is recorded with parec, each block stamped on arrival with the
# monotonic clock, and kira traces the bass bin of every spectrum it reads and every
# present on the same clock (KIRA_AV_TRACE). For each click, the time at which the show's
# bass bin crosses half its peak is set against the time at which the same bin, computed
# from the recording with the show's own window, does: what the show read against what was
# heard. The frame of that step reaches the screen at its present, which gives the second
# figure: what the screen showed against what was heard.
#   bench/av_sync.sh KIRA [kira arguments...]     e.g. bench/av_sync.sh build/kira
#   (AV_SYNC_SECONDS: the length of the run, 12 s unless given)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/av_sync.sh KIRA [kira arguments...]" >&2; exit 2; }
kira=$(realpath "$1")
shift
span_s=${AV_SYNC_SECONDS:-12}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool ffmpeg python3 pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || { echo "av_sync: $tool is missing (tools/setup.sh packages test installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kira-av-sync.XXXXXX)
xvfb_pid=""
kira_pid=""
rec_pid=""
program_name=kira
window_wait_s=40
fail() { echo "av_sync: $*" >&2; [ -s "$work/stderr" ] && tail -n 5 "$work/stderr" >&2; exit 1; }
cleanup() {
  [ -n "$rec_pid" ] && { kill "$rec_pid" 2>/dev/null || true; wait "$rec_pid" 2>/dev/null || true; }
  [ -n "$kira_pid" ] && { kill -KILL "$kira_pid" 2>/dev/null || true; wait "$kira_pid" 2>/dev/null || true; }
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  stop_pulse
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../tests/e2e/x_session.sh"
source "$here/../tests/e2e/pulse_session.sh"

# The bass bin's own frequency (bin 12 of a 2048-point transform at 44100 Hz), so that a
# burst reads at its peak there.
ffmpeg -nostdin -v error -f lavfi -i "aevalsrc='if(lt(mod(t\,1)\,0.1)\,0.5*sin(2*PI*12*44100/2048*t)\,0)':s=44100:d=$((span_s + 30))" \
  -ac 2 -c:a libvorbis -q:a 8 "$work/qx-kirara.ogg" || fail "cannot make the click track"

start_pulse
start_x
export SDL_AUDIODRIVER=pulseaudio KIRA_AV_TRACE=1
cd "$work"
# The recording starts first, so that every click the show reads is in it.
python3 -c '
import os, sys, time
out = open(sys.argv[1], "w")
source = sys.stdin.buffer
offset = 0
while True:
    block = source.read1(4096) if hasattr(source, "read1") else os.read(0, 4096)
    if not block:
        break
    offset += len(block)
    out.write("%d %d\n" % (time.monotonic_ns(), offset))
    out.flush()
    sys.stdout.buffer.write(block)
' "$work/stamps" < <(exec parec -d "$pulse_sink.monitor" --raw --format=s16le --rate="$pulse_rate" --channels=1 \
    --latency-msec=5 2>/dev/null) >"$work/monitor.raw" &
rec_pid=$!
"$kira" --windowed --no-dialog "$@" >"$work/stdout" 2>"$work/stderr" &
kira_pid=$!
wait_window kira
wait_sink_input "$window_wait_s"
deadline=$((SECONDS + span_s))
while [ $SECONDS -lt $deadline ]; do
  kill -0 "$kira_pid" 2>/dev/null || fail "kira ended during the run"
  sleep 0.5
done
send_keys "$found_window" Escape
wait_exit 10
kill "$rec_pid" 2>/dev/null || true
wait "$rec_pid" 2>/dev/null || true
rec_pid=""

python3 - "$work/monitor.raw" "$work/stamps" "$work/stderr" "$pulse_rate" <<'PY'
import math, struct, sys
raw, stamps_file, trace_file, rate = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
data = open(raw, "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
# Sample n was heard at offset + n / rate: the least delayed arrival of a block fixes it.
offset = min(int(t) - (int(b) // 2) * 1e9 / rate for t, b in (line.split() for line in open(stamps_file)))
window, hop, k = 2048, 64, 12
hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / window) for n in range(window)]
cos_k = [math.cos(2 * math.pi * k * n / window) for n in range(window)]
sin_k = [math.sin(2 * math.pi * k * n / window) for n in range(window)]
# The bass bin of the window that ends at each hop, on the show's scale (2|X[k]|/N).
sound = []
for end in range(window, len(samples), hop):
    re = im = 0.0
    for n in range(window):
        x = samples[end - window + n] / 32768.0 * hann[n]
        re += x * cos_k[n]
        im += x * sin_k[n]
    sound.append((offset + end * 1e9 / rate, 2 * math.hypot(re, im) / window))
show, presents = [], []
for line in open(trace_file):
    if line.startswith("spectrum: "):
        _, t, v = line.split()
        show.append((float(t), float(v)))
    elif line.startswith("present: "):
        presents.append(float(line.split()[1]))

def rises(series):
    """Times (interpolated) at which the series crosses half its peak upwards."""
    peak = max(v for _, v in series)
    half = peak / 2
    times = []
    for (t0, v0), (t1, v1) in zip(series, series[1:]):
        if v0 < half <= v1:
            times.append(t0 + (t1 - t0) * (half - v0) / (v1 - v0))
    return times

import bisect
heard, seen = rises(sound), rises(show)
read_lags, shown_lags = [], []
for s in seen:
    nearest = min(heard, key=lambda h: abs(h - s)) if heard else None
    if nearest is None or abs(s - nearest) >= 400e6:
        continue
    read_lags.append((s - nearest) / 1e6)
    # The step that read the rise is the first past it; its frame goes out at the first
    # present after that read.
    step = bisect.bisect_left([t for t, _ in show], s)
    if step < len(show):
        at = bisect.bisect_right(presents, show[step][0])
        if at < len(presents):
            shown_lags.append((s - nearest + presents[at] - show[step][0]) / 1e6)
if len(read_lags) < 3:
    sys.exit("av_sync: too few clicks matched (%d heard, %d seen)" % (len(heard), len(seen)))

def say(what, lags):
    lags = sorted(lags)
    print("%s: %+.1f ms mean, %+.1f ms median, %+.1f to %+.1f ms over %d clicks" %
          (what, sum(lags) / len(lags), lags[len(lags) // 2], lags[0], lags[-1], len(lags)))

print("(negative: the picture is early)")
say("spectrum read against sound heard", read_lags)
if shown_lags:
    say("frame shown against sound heard", shown_lags)
PY
