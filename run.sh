#!/usr/bin/env bash
# Sets everything up and starts the show:
#   ./run.sh [--gentle] [MUSIC]
# --gentle is passed on to the show (kira --gentle): nothing flashes more than three
# times a second.
# It plays MUSIC when given, else qx-kirara.ogg from the current directory when there is
# one, else our own demo track, and says which: Ogg Vorbis, MP3, AAC, FLAC, WAV, Opus
# and the rest, as it is. Without any display, or when the show cannot open its window,
# it renders the show to a video in the current directory instead (kira.mp4, or
# kira-1.mp4 and so on when that exists).
#
# KIRA_BUILD_DIR names a folder where kira, kira-capture and show/qx-kirara.ogg are
# already built; then nothing is installed or built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

say() { echo "run.sh: $*"; }
fail() {
  echo "run.sh: $*" >&2
  exit 1
}

usage="./run.sh [--gentle] [MUSIC]"
# The show's options that run.sh passes on, to kira or to kira-capture alike.
show_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      echo "usage: $usage   (MUSIC: Ogg Vorbis, MP3, M4A, FLAC, WAV, Opus, ...; default qx-kirara.ogg here, else the demo track;"
      echo "  --gentle: nothing flashes more than three times a second)"
      exit 0
      ;;
    --gentle)
      show_options+=(--gentle)
      shift
      ;;
    --)
      shift
      break
      ;;
    -*)
      echo "run.sh: unknown option $1; usage: $usage" >&2
      exit 2
      ;;
    *) break ;;
  esac
done
if [ $# -gt 1 ]; then
  echo "run.sh: one music file at most; usage: $usage" >&2
  exit 2
fi
# Before any set-up or build, which would only delay the message.
if [ $# -eq 1 ] && [ ! -f "$1" ]; then fail "there is no music file $1"; fi

# Shows the build's progress: "building the show" once something is built (nothing when
# all is up to date), then CMake's percentage, on one line of a terminal.
show_build_progress() {
  local line percent started=0
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\]\ (.*) ]] || continue
    percent=${BASH_REMATCH[1]}
    if [ "$started" -eq 0 ]; then
      # An up-to-date build only lists its targets.
      [[ ${BASH_REMATCH[2]} == "Built target "* ]] && continue
      started=1
      say "building the show (a few minutes the first time)"
    fi
    if [ -t 1 ]; then printf '\rrun.sh: built %3d%%' "$percent"; fi
  done
  if [ "$started" -eq 1 ] && [ -t 1 ]; then printf '\n'; fi
  return 0
}

if [ -n "${KIRA_BUILD_DIR:-}" ]; then
  build=$KIRA_BUILD_DIR
else
  build=$here/build
  "$here/tools/setup.sh" packages run
  # A build folder of run.sh's own has no tests, so GoogleTest is not needed; one that
  # test.sh made keeps its settings.
  testing=()
  [ -f "$build/CMakeCache.txt" ] || testing=(-DBUILD_TESTING=OFF)
  "$here/tools/setup.sh" build "$build" --target "kira kira-capture demo_track" -- "${testing[@]}" |
    show_build_progress
fi

# Which music, and what it is called in the messages.
if [ $# -eq 1 ]; then
  # The dot keeps a name's own trailing newlines from being trimmed with realpath's.
  music=$(realpath -- "$1" && echo .)
  music=${music%$'\n.'}
  say "playing your music, $music"
elif [ -f "$PWD/qx-kirara.ogg" ]; then
  music=$PWD/qx-kirara.ogg
  say "playing your own music, $music"
else
  music=$build/show/qx-kirara.ogg
  say "no qx-kirara.ogg here, so playing the demo track, $music"
fi

# The show reads kirara.txt from the folder it runs in: a folder of this run's own (two
# runs at once must not share one) with a link to the settings of the current directory,
# if any. The music, in whatever format it is in, is handed to the show by its path.
show_dir=$(mktemp -d "$build/show-run.XXXXXX")
trap 'rm -rf "$show_dir"' EXIT
if [ -f "$PWD/kirara.txt" ]; then ln -s "$PWD/kirara.txt" "$show_dir/kirara.txt"; fi

# Renders the show to a video in the current directory, under a name not yet taken.
render_video() {
  local video=$PWD/kira.mp4 n=0
  while [ -e "$video" ]; do
    n=$((n + 1))
    video=$PWD/kira-$n.mp4
  done
  say "$1, so the show is rendered to $video instead"
  "$build/kira-capture" "${show_options[@]}" --dir "$show_dir" --music "$music" --video "$video"
  say "the show is in $video"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  render_video "there is no display"
  exit 0
fi

# kira's status 3: the display failed (it has said why on standard error).
status=0
(cd "$show_dir" && "$build/kira" "${show_options[@]}" -- "$music") || status=$?
if [ "$status" -eq 3 ]; then
  render_video "the show could not open its window"
  exit 0
fi
exit "$status"
