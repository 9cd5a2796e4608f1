#!/usr/bin/env bash
# run.sh's decisions, with stand-ins for kira and kira-capture in a build folder of their
# own (KIRA_BUILD_DIR): which music plays and from which folder, that music of any
# format is handed over as it is, when the show is rendered to a video instead and under
# which name, and the exit statuses that come back.
#   run_sh_test.sh RUN_SH
set -uo pipefail
run_sh=$1
work=$(mktemp -d /tmp/kira-run-sh.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins log what they were given and what the show folder held.
build=$work/build
mkdir -p "$build/show"
cat >"$build/kira" <<'FAKE'
#!/usr/bin/env bash
echo "kira $* params=$(cat kirara.txt 2>/dev/null) last=$(printf %q "${@: -1}") dir=$PWD" >>"$FAKE_LOG"
exit "${FAKE_KIRA_STATUS:-0}"
FAKE
cat >"$build/kira-capture" <<'FAKE'
#!/usr/bin/env bash
echo "kira-capture $*" >>"$FAKE_LOG"
while [ $# -gt 0 ]; do [ "$1" = --video ] && touch "$2"; shift; done
FAKE
chmod +x "$build/kira" "$build/kira-capture"

# Music of every kind, a second long.
music=$work/music
mkdir -p "$music"
tone() { ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1 "$@"; }
tone -c:a libvorbis "$build/show/qx-kirara.ogg"
tone -c:a libvorbis "$music/song.ogg"
tone "$music/song.mp3"
tone "$music/song.flac"
tone "$music/song.wav"
tone -c:a libopus "$music/opus.ogg"
tone -c:a libvorbis "$music/vorbis.mka"

# run NAME STATUS [run.sh arguments...]: runs run.sh in a fresh folder and checks its status.
# Leaves the folder in $here, the log in $log and run.sh's output in $out.
run() {
  local name=$1 expected=$2
  shift 2
  case_name=$name
  here=$work/case-$name
  mkdir -p "$here"
  log=$here.log out=$here.out
  : >"$log"
  (cd "$here" && FAKE_LOG=$log KIRA_BUILD_DIR=$build "$run_sh" "$@") >"$out" 2>&1
  local status=$?
  [ "$status" -eq "$expected" ] || problem "exit status $status, expected $expected"
}
problem() {
  echo "run_sh_test: $case_name: $*" >&2
  echo "  run.sh said: $(tr '\n' '|' <"$out")" >&2
  echo "  stand-ins: $(tr '\n' '|' <"$log")" >&2
  failures=$((failures + 1))
}
expect_log() { grep -qF -- "$1" "$log" || problem "the stand-ins were not given: $1"; }
# The same, for the video made instead: its show folder is the run's own, show-run.XXXXXX.
expect_capture() {
  grep -qE -- "^kira-capture $1--dir $build/show-run\.[A-Za-z0-9]{6} --music $2 --video $3\$" "$log" ||
    problem "kira-capture was not given: $1--dir $build/show-run.XXXXXX --music $2 --video $3"
}
expect_said() { grep -qF -- "$1" "$out" || problem "run.sh did not say: $1"; }
expect_no_show() { [ ! -s "$log" ] || problem "a program was started"; }

# With a display: the music that plays, and the settings beside it.
export DISPLAY=:99
unset WAYLAND_DISPLAY
run demo 0
expect_log "kira -- $build/show/qx-kirara.ogg params="
expect_said "playing the demo track"

mkdir -p "$work/case-own" && cp "$music/song.ogg" "$work/case-own/qx-kirara.ogg" && printf 'dd' >"$work/case-own/kirara.txt"
run own 0
expect_log "kira -- $here/qx-kirara.ogg params=dd"
expect_said "playing your own music"

# Music of every format is handed to the show as it is.
for file in song.ogg song.mp3 song.flac song.wav opus.ogg vorbis.mka; do
  run "argument-$file" 0 "$music/$file"
  expect_log "kira -- $music/$file params="
done
# Each run has a show folder of its own, removed when it ends; none holds the music.
[ "$(sed -n 's/.* dir=//p' "$work"/case-argument-*.log | sort -u | wc -l)" -eq 6 ] ||
  problem "runs shared a show folder"
ls -d "$build"/show-run* >/dev/null 2>&1 && problem "a show folder was left behind"

# Names are taken as they are: one ending in a newline, one starting with a dash.
odd=$music/"odd"$'\n'
cp "$music/song.wav" "$odd"
run newline 0 "$odd"
expect_log "last=$(printf %q "$odd") "
mkdir -p "$work/case-dash" && cp "$music/song.wav" "$work/case-dash/-x.ogg"
run dash 0 -- -x.ogg
expect_log "kira -- $here/-x.ogg params="
mkdir -p "$work/case-own-wav" && cp "$music/song.wav" "$work/case-own-wav/qx-kirara.ogg"
run own-wav 0
expect_log "kira -- $here/qx-kirara.ogg"
cmp -s "$music/song.wav" "$here/qx-kirara.ogg" || problem "the user's own file was changed"

# Bad arguments: nothing starts.
run missing 1 "$music/none.mp3"
expect_said "there is no music file"
expect_no_show
run two-files 2 a.ogg b.ogg
expect_no_show
run option 2 --fast
expect_no_show

# The show's own statuses come back; a display failure renders the video instead.
FAKE_KIRA_STATUS=1 run cancel 1
[ ! -e "$here/kira.mp4" ] || problem "a video after Cancel"
FAKE_KIRA_STATUS=3 run display-failure 0
expect_said "the show could not open its window, so the show is rendered to $here/kira.mp4"
expect_capture "" "$build/show/qx-kirara.ogg" "$here/kira.mp4"
# --gentle reaches the show, and the video made instead.
run gentle 0 --gentle "$music/song.ogg"
expect_log "kira --gentle -- $music/song.ogg"
FAKE_KIRA_STATUS=3 run gentle-video 0 --gentle
expect_capture "--gentle " "$build/show/qx-kirara.ogg" "$here/kira.mp4"

# A Wayland session without X is a display too: the show starts.
unset DISPLAY
WAYLAND_DISPLAY=wayland-0 run wayland-only 0
expect_log "kira -- $build/show/qx-kirara.ogg"
grep -q "^kira-capture " "$log" && problem "a video was rendered in a Wayland session"

# Without a display: a video under a name not yet taken.
mkdir -p "$work/case-taken" && touch "$work/case-taken/kira.mp4" "$work/case-taken/kira-1.mp4"
run taken 0
expect_capture "" "$build/show/qx-kirara.ogg" "$here/kira-2.mp4"
grep -q "^kira " "$log" && problem "kira was started without a display"
[ ! -s "$here/kira.mp4" ] || problem "kira.mp4 was replaced"

# The set-up and the build, with a stand-in tools/setup.sh beside a copy of run.sh: a
# missing file is told before any of it, the build says it builds only when something
# is built, and shows CMake's percentage.
copy=$work/copy
mkdir -p "$copy/tools"
cp "$run_sh" "$copy/run.sh"
cp -r "$build" "$copy/build"
cat >"$copy/tools/setup.sh" <<'FAKE'
#!/usr/bin/env bash
echo "setup $*" >>"$FAKE_LOG"
if [ "$1" = build ]; then
  if [ -n "${FAKE_BUILD_WORK:-}" ]; then echo "[ 50%] Building CXX object x.o"; fi
  echo "[100%] Built target kira"
fi
FAKE
chmod +x "$copy/tools/setup.sh"
run_copy() { (cd "$here" && FAKE_LOG=$log "$copy/run.sh" "$@") >"$out" 2>&1; }
case_name=setup-missing here=$work/case-setup-missing log=$work/setup-missing.log out=$work/setup-missing.out
mkdir -p "$here" && : >"$log"
run_copy "$music/none.mp3" && problem "a missing file was not an error"
expect_said "there is no music file"
[ ! -s "$log" ] || problem "set-up ran before the missing file was told"
case_name=setup-built here=$work/case-setup-built log=$work/setup-built.log out=$work/setup-built.out
mkdir -p "$here" && : >"$log"
FAKE_BUILD_WORK=1 run_copy "$music/song.ogg" || problem "run.sh failed"
expect_said "building the show"
case_name=setup-up-to-date here=$work/case-setup-up-to-date log=$work/setup-up-to-date.log out=$work/setup-up-to-date.out
mkdir -p "$here" && : >"$log"
run_copy "$music/song.ogg" || problem "run.sh failed"
grep -q "building the show" "$out" && problem "said \"building the show\" with nothing to build"

[ "$failures" -eq 0 ] && echo "run_sh_test: every case passed"
[ "$failures" -eq 0 ]
