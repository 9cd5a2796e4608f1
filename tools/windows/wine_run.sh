#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest: a quiet, private prefix (WINEPREFIX, else
# one beside the program), the program by its full path (Wine cannot start ./prog.exe),
# and its exit status passed on.
#   wine_run.sh PROGRAM [ARGUMENTS...]
#   wine_run.sh --make-prefix      make WINEPREFIX, if it is not made yet
#   wine_run.sh --start-server     make WINEPREFIX and start a wineserver on it that stays
#   wine_run.sh --stop-server      stop WINEPREFIX's wineserver and wait until it is gone
# ctest starts the server before the Windows tests and stops it after them: every program
# joins that one live server. A server that ends by itself a few seconds after its last
# program, as Wine's do, would take a program started in those seconds down with it
# ("recvmsg: Connection reset by peer").
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# A server that stays is still ended this long after its last program, should the stage
# that started it be killed before it can stop it.
server_linger_s=600

# Makes the prefix once (about 10 s): the first caller makes it under a lock while the
# others wait. It counts as made only once the wineserver that made it has ended.
make_prefix() {
  [ -f "$WINEPREFIX/.made" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      "$wine" wineboot --init </dev/null >/dev/null 2>&1
      "$wineserver" -w
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Starts a wineserver that stays, and the programs of Wine's own that stay with it (its
# services, the desktop): started by wineboot here, they hold none of a test's output
# open, which ctest would wait for until the server ends.
start_server() {
  "$wineserver" -p"$server_linger_s" </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
}

# Ends the prefix's wineserver, if one runs (one a killed stage left, say), and its programs.
stop_server() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w
}

case "${1:-}" in
  --make-prefix|--start-server|--stop-server)
    export WINEPREFIX=${WINEPREFIX:?"$1 needs WINEPREFIX"}
    case "$1" in
      --make-prefix) make_prefix ;;
      --start-server) make_prefix; stop_server; start_server ;;
      --stop-server) stop_server ;;
    esac
    exit 0
    ;;
esac

program=$(readlink -f "$1"); shift
export WINEPREFIX=${WINEPREFIX:-$(dirname "$program")/wine-prefix}
make_prefix
# Standard output reaches the caller only through a pipe; cat keeps it one.
set +e
"$wine" "$program" "$@" | cat
status=${PIPESTATUS[0]}
exit "$status"
