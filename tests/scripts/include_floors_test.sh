#!/usr/bin/env bash
# The floors of the tree point only down: every quoted include of src/, resources/, tools/,
# bench/ and tests/ is held against the table below, and no headers include each other in a
# circle. A wrong include fails with its file and line. The last lines check the check: a
# small tree with one wrong include and one circle must fail with both.
#   include_floors_test.sh ROOT
set -uo pipefail
root=$1

# Where a file or an include stands. Files are named from the root (src/render/x.cpp),
# includes as written (render/x.h); both come to the same place: common, show, assets,
# sequencer, render, driver, capture, resources, tools, bench, tests/<folder>, the
# platform's seam headers (seam) or one of its implementations (platform/<name>).
# An include without a folder is a file beside the includer, and is always allowed.
readonly place_awk='
function place(path,   parts, n) {
  sub(/^src\//, "", path)
  n = split(path, parts, "/")
  if (n == 1) return "beside"
  if (parts[1] == "platform") return n == 2 ? "seam" : "platform/" parts[2]
  if (parts[1] == "tests") return "tests/" parts[2]
  return parts[1]
}'

# Who may include what, besides itself and the files beside it. A row names a place or one
# file (whose row then stands instead of its place's); an entry names a place or one header.
read -r -d '' table <<'TABLE'
common              -
show                common
assets              common
sequencer           common show seam
render              common show seam assets sequencer
driver              common show seam assets sequencer render resources
src/driver/desktop_main.cpp common show seam assets sequencer render resources driver platform/audio
capture             common show seam assets sequencer render driver platform/audio platform/capture
src/driver/live_trace.cpp common show seam sequencer driver capture
seam                -
platform/audio      common seam
platform/display    common seam
platform/sdl        common seam platform/audio platform/display platform/x11 resources
platform/x11        -
platform/gtk        common seam resources platform/x11
platform/win32      common seam
platform/capture    common seam platform/audio platform/display resources
platform/pulse      common seam platform/audio
platform/wasapi     common seam platform/audio
platform/web        common seam platform/audio platform/display resources
resources           common seam
tools               common resources
bench               common show seam assets sequencer render driver platform/audio platform/sdl tools
tests/common        common
tests/assets        common assets tools
tests/sequencer     common show seam sequencer driver/initial_values.h
tests/render        common show seam assets sequencer render driver/initial_values.h
tests/driver        common show seam assets sequencer render resources driver
tests/fake_platform common seam
tests/platform      common seam platform/audio platform/display platform/sdl platform/gtk platform/capture platform/web resources tools show driver/initial_values.h driver/options_dialog.h
tests/capture       common show seam sequencer driver platform/audio platform/capture capture
tests/windows       capture tests/capture platform/wasapi
tests/resources     common resources
tests/fuzz          common show seam assets sequencer driver platform/audio capture
tests/e2e           -
tests/tools         common show seam assets sequencer render driver capture platform/audio platform/capture tools
TABLE
# kira's desktop main (src/driver/desktop_main.cpp) starts listening through the audio
# layer, and its trace (live_trace.cpp) writes with kira-capture's trace writer.
# SDL's display and GTK's dialog share the X11 watch of a lost display. The capture
# platform's dialog test drives the show's own dialog procedure. Tests of the sequencer and
# the renderer start clean with the driver's start-up routine, as every test does.

# Lists "file<TAB>line<TAB>include" for every quoted include under the root.
list_includes() {
  (cd "$1" && find src resources tools bench tests -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
    -print0 2>/dev/null | sort -z | xargs -0 grep -n -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null) |
    sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)".*/\1\t\2\t\3/'
}

# Prints one line for every include the table does not allow, and for a file whose place
# has no row.
wrong_includes() {
  list_includes "$1" | awk -F'\t' -v table="$table" "$place_awk"'
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; ++i) {
        m = split(rows[i], words, /[ \t]+/)
        for (k = 2; k <= m; ++k) allowed[words[1], words[k]] = 1
        known[words[1]] = 1
      }
    }
    {
      file = $1; from = place(file); to = place($3)
      if (to == "beside" || to == from) next
      row = (file in known) ? file : from
      if (!(row in known)) { print file ":" $2 ": " from " has no row in the table of floors"; next }
      if ((row, to) in allowed || (row, $3) in allowed) next
      print file ":" $2 ": " from " may not include " $3 " (" to ")"
    }'
}

# Prints every circle of headers that include each other, as file -> ... -> file. An include
# is found in src/, at the root or beside its includer.
include_circles() {
  { (cd "$1" && find src resources tools bench tests -type f 2>/dev/null); echo; list_includes "$1"; } | awk -F'\t' '
    NF == 1 && !listed { exists[$1] = 1; next }
    NF == 0 { listed = 1; next }
    {
      beside = $1; sub(/[^\/]*$/, "", beside)
      if (("src/" $3) in exists) to = "src/" $3
      else if ($3 in exists) to = $3
      else if ((beside $3) in exists) to = beside $3
      else next
      edges[$1] = edges[$1] " " to; files[$1] = 1
    }
    function visit(f, path,   list, n, k, g, walked, circle) {
      state[f] = 1
      n = split(edges[f], list, " ")
      for (k = 1; k <= n; ++k) {
        g = list[k]
        if (state[g] == 1) {
          # The circle alone, from g on, without the way into it.
          walked = " -> " path " -> "
          circle = substr(walked, index(walked, " -> " g " -> ") + 4)
          print circle g
        }
        else if (state[g] == 0) visit(g, path " -> " g)
      }
      state[f] = 2
    }
    END { for (f in files) if (state[f] == 0) visit(f, f) }'
}

check() {
  wrong_includes "$1"
  include_circles "$1" | sed 's/^/circle: /'
}

failures=$(check "$root")
if [ -n "$failures" ]; then
  echo "$failures"
  echo "FAIL: includes that run against the floors or in a circle (the table is in $0)"
  exit 1
fi

# The check itself: a renderer that reads the driver and two headers in a circle.
work=$(mktemp -d /tmp/kira-floors.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/render" "$work/src/driver" "$work/src/common"
printf '#include "render/a.h"\n#include "driver/show_state.h"\n' >"$work/src/render/a.cpp"
printf '#pragma once\n#include "render/b.h"\n' >"$work/src/render/a.h"
printf '#pragma once\n#include "render/a.h"\n' >"$work/src/render/b.h"
printf '#pragma once\n' >"$work/src/driver/show_state.h"
printf '#include "common/frame.h"\n#include "common/x.h"\n' >"$work/src/common/x.cpp"
printf '#pragma once\n' >"$work/src/common/x.h"
got=$(check "$work")
expected='src/render/a.cpp:2: render may not include driver/show_state.h (driver)'
if ! grep -qxF "$expected" <<<"$got" || ! grep -q '^circle: src/render/[ab].h -> src/render/[ab].h -> src/render/[ab].h$' <<<"$got" ||
   [ "$(wc -l <<<"$got")" -ne 2 ]; then
  printf 'FAIL: the check of a wrong tree said:\n%s\n' "$got"
  exit 1
fi
echo "every include keeps to the floors, and no headers include each other in a circle"
