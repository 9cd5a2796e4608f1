#!/usr/bin/env bash
# The library caches of tools/debian_libraries.sh, with a stand-in build of a few files
# in place of Debian's sources: two builds of an empty cache at once end in one complete
# folder, built once; a build killed midway leaves nothing that a later run trusts, and
# that run ends complete; a folder without its mark (an older script's half build) is
# rebuilt; --print names the folder without building.
#   library_cache_test.sh TOOLS_DIR
set -euo pipefail
shared=$(readlink -f "$1")/debian_libraries.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "library cache test: $*" >&2; exit 1; }

# The stand-in: a library script as build_deps.sh is, whose build writes its files, a
# pkg-config file naming its prefix, and counts its runs. It waits for the file
# $work/go when $work/hold exists, so that a test can stop it midway.
cat >"$work/build.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
log_name=stand-in
. "$shared"
key_text() { echo "stand-in 1.0"; }
open_library_cache "\$1" libraries "\${2:-}"
echo run >>"$work/runs"
mkdir -p "\$prefix/lib/pkgconfig"
echo "prefix=\$prefix" >"\$prefix/lib/pkgconfig/standin.pc"
echo half >"\$prefix/lib/libfirst.a"
if [ -f "$work/hold" ]; then
  echo "\$\$" >>"$work/holding"
  while [ ! -f "$work/go" ]; do sleep 0.05; done
fi
echo whole >"\$prefix/lib/libsecond.a"
close_library_cache
EOF
chmod +x "$work/build.sh"

# complete ROOT: the one cache folder under ROOT, checked whole; prints its path.
complete() {
  local dirs
  dirs=$(find "$1" -mindepth 1 -maxdepth 1 -type d)
  [ "$(echo "$dirs" | wc -l)" = 1 ] || fail "not one folder in $1: $dirs"
  [ -f "$dirs/.complete" ] && [ -f "$dirs/lib/libfirst.a" ] && [ -f "$dirs/lib/libsecond.a" ] ||
    fail "$dirs is not complete"
  grep -qxF "prefix=$dirs" "$dirs/lib/pkgconfig/standin.pc" || fail "the pkg-config file names another folder"
  echo "$dirs"
}

# Two builds at once of an empty cache: one builds, the other waits and prints the same folder.
root=$work/concurrent
touch "$work/hold"
"$work/build.sh" "$root" >"$work/first" 2>"$work/first.err" &
first=$!
while [ ! -f "$work/holding" ]; do sleep 0.05; done
"$work/build.sh" "$root" >"$work/second" 2>"$work/second.err" &
second=$!
while ! grep -q "waiting for another build" "$work/second.err"; do
  [ "$(wc -l <"$work/holding")" = 1 ] || { touch "$work/go"; fail "two builds of one key ran at once"; }
  kill -0 "$second" 2>/dev/null || fail "the second build did not wait: $(cat "$work/second.err")"
  sleep 0.05
done
touch "$work/go"
wait "$first" || fail "the first build failed: $(cat "$work/first.err")"
wait "$second" || fail "the second build failed: $(cat "$work/second.err")"
folder=$(complete "$root")
[ "$(cat "$work/first")" = "$folder" ] && [ "$(cat "$work/second")" = "$folder" ] ||
  fail "the builds printed \"$(cat "$work/first")\" and \"$(cat "$work/second")\", not $folder"
[ "$(wc -l <"$work/runs")" = 1 ] || fail "the libraries were built $(wc -l <"$work/runs") times"
[ "$("$work/build.sh" "$root" --print)" = "$folder" ] || fail "--print names another folder"

# A build killed midway: nothing complete is left, and the next run builds anew.
root=$work/interrupted
rm -f "$work/runs" "$work/holding" "$work/go"
"$work/build.sh" "$root" >/dev/null 2>&1 &
killed=$!
while [ ! -f "$work/holding" ]; do sleep 0.05; done
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
folder=$("$work/build.sh" "$root" --print)
[ ! -e "$folder" ] || fail "a killed build left $folder"
rm "$work/hold"
"$work/build.sh" "$root" >/dev/null 2>&1 || fail "the build after the killed one failed"
[ "$(complete "$root")" = "$folder" ] || fail "the build after the killed one did not end in $folder"
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 -name 'work-*')" ] || fail "a build folder is left in $root"

# A folder without its mark, as scripts that built in place could leave: rebuilt, not trusted.
rm "$folder/.complete" "$folder/lib/libsecond.a"
"$work/build.sh" "$root" >/dev/null 2>&1 || fail "the build over a half-built folder failed"
complete "$root" >/dev/null
[ "$(wc -l <"$work/runs")" = 3 ] || fail "a half-built folder was used"
echo "library cache test: passed"
