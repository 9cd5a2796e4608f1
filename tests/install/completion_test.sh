#!/usr/bin/env bash
# kira-capture's and kira's bash completion as bash-completion loads them: options from
# the program's own --help, and for each option that takes a path the files or folders it
# expects.
#   completion_test.sh COMPLETION_FILE KIRA_CAPTURE_DIR [KIRA_COMPLETION_FILE KIRA_DIR]
set -o pipefail
completion=$1
export PATH=$2:$PATH
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || { echo "completion_test: bash-completion is missing (tools/setup.sh packages test installs it)" >&2; exit 1; }
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"
if [ $# -ge 4 ]; then
  # shellcheck source=/dev/null
  source "$3"
  PATH=$4:$PATH
fi

work=$(mktemp -d /tmp/kira-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir frames && touch song.ogg song.mp3 show.mp4 show.mkv trace.csv

failures=0
# check LINE EXPECTED: the sorted candidates for the end of LINE are EXPECTED (space-separated).
check() {
  local line=$1 expected=$2
  COMP_LINE=$line COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  # The program's completion function: _kira_capture for kira-capture.
  "_${COMP_WORDS[0]//-/_}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "completion_test: \"$line\" gave \"$got\", expected \"$expected\"" >&2
    failures=$((failures + 1))
  fi
}

check "kira-capture --vi" "--video --video-dir"
check "kira-capture --ver" "--version"
check "kira-capture --png" "--png --png-frames"
check "kira-capture --music " "frames song.ogg"
check "kira-capture --video " "frames show.mkv show.mp4"
check "kira-capture --trace " "frames trace.csv"
check "kira-capture --dir " "frames"
check "kira-capture --fps " ""
check "kira-capture --preset ve" "veryfast veryslow"
check "kira-capture --seconds 2 --tr" "--trace"
check "kira-capture --gen" "--gentle"
check "kira-capture --size " "1080p 1440p 2160p"
check "kira-capture --size 1 --int" "--integer-scale"
check "kira-capture --video-dir " "frames"
check "kira-capture --video-dir frames s" "show.mkv show.mp4 song.mp3 song.ogg"
check "kira-capture s" ""
check "kira-capture --listen 5 --kee" "--keep-recording"
check "kira-capture --listen " ""
if [ $# -ge 4 ]; then
  check "kira --int" "--integer-scale"
  check "kira --integer-scale --unp" "--unpaced"
  check "kira " "frames song.ogg"
  check "kira --gen" "--gentle"
  check "kira --ra" "--rate"
  check "kira --audio" "--audio-delay"
  check "kira --rate " ""
  check "kira --audio-delay " ""
  check "kira --lis" "--list-inputs --listen --listen="
  check "kira --listen --tr" "--trace"
  check "kira --trace " "frames show.mkv show.mp4 song.mp3 song.ogg trace.csv"
fi
[ "$failures" -eq 0 ]
