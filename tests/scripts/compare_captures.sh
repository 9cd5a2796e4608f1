# Sourced by the tests that hold another build of kira-capture against the Linux one.
# compare_captures EXPECTED OTHER: both folders hold trace.csv and png/ of one capture;
# prints what differs, or one line saying both are identical, and returns 0 only when
# the traces and the PNG frames are the same bytes and there is at least one frame.
compare_captures() {
  local expected=$1 other=$2 status=0 frames
  cmp "$expected/trace.csv" "$other/trace.csv" || {
    echo "capture identity: the traces differ; first differing rows:" >&2
    diff "$expected/trace.csv" "$other/trace.csv" | head -n 6 | cut -c1-300 >&2
    status=1
  }
  diff -r "$expected/png" "$other/png" >&2 || {
    echo "capture identity: the PNG frames differ" >&2
    status=1
  }
  frames=$(find "$expected/png" -name '*.png' | wc -l)
  [ "$frames" -gt 0 ] || { echo "capture identity: no frames were written" >&2; status=1; }
  [ $status -eq 0 ] && echo "capture identity: trace ($(wc -l <"$expected/trace.csv") rows) and $frames frames identical"
  return $status
}
