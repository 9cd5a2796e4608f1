#!/usr/bin/env bash
# Sets everything up and starts the show. It plays qx-kirara.ogg from the current
# directory when there is one, and our own demo track otherwise. Without any display
# it renders the show to kira.mp4 in the current directory instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh" packages
echo "run.sh: building the show (a few minutes the first time)"
"$here/tools/setup.sh" build "$here/build" --target "kira kira-capture demo_track" >/dev/null

# The show reads qx-kirara.ogg and kirara.txt from the folder it runs in.
if [ -f "$PWD/qx-kirara.ogg" ]; then
  show_dir=$PWD
  echo "run.sh: playing your own music, $PWD/qx-kirara.ogg"
else
  # A folder of links: the demo track, and the settings of the current directory if any.
  show_dir=$here/build/show-run
  mkdir -p "$show_dir"
  rm -f "$show_dir/qx-kirara.ogg" "$show_dir/kirara.txt"
  ln -s "$here/build/show/qx-kirara.ogg" "$show_dir/qx-kirara.ogg"
  if [ -f "$PWD/kirara.txt" ]; then ln -s "$PWD/kirara.txt" "$show_dir/kirara.txt"; fi
  echo "run.sh: no qx-kirara.ogg here, so playing the demo track, $here/build/show/qx-kirara.ogg"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  video=$PWD/kira.mp4
  echo "run.sh: there is no display, so the show is rendered to $video instead"
  "$here/build/kira-capture" --dir "$show_dir" --video "$video"
  echo "run.sh: the show is in $video"
  exit 0
fi

cd "$show_dir"
exec "$here/build/kira"
