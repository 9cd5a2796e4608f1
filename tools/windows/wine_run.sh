#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest: a quiet, private prefix (WINEPREFIX, else
# one beside the program), the program by its full path (Wine cannot start ./prog.exe),
# and its exit status passed on.
set -euo pipefail
program=$(readlink -f "$1"); shift
export WINEPREFIX=${WINEPREFIX:-$(dirname "$program")/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# The first program makes the prefix (about 12 s); tests started at once wait for it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1
    "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
  ) 9>"$WINEPREFIX.lock"
fi
# Standard output reaches the caller only through a pipe; cat keeps it one.
set +e
"$wine" "$program" "$@" | cat
status=${PIPESTATUS[0]}
exit "$status"
