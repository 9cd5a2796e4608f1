# What the scripts that build libraries from Debian's own source packages share
# (tools/windows/build_deps.sh and build_ffmpeg.sh, tools/web/build_deps.sh): the cache
# they build into, sources fetched without touching the system's apt configuration, and
# a cache folder that is there complete or not at all. Sourced by such a script after it
# has set log_name (its messages' prefix) and defined key_text (what its libraries
# depend on: source versions, compiler, its own text).

jobs=${KIRA_JOBS:-$(nproc)}  # Compilations at once; any number builds the same libraries
debian_libraries=${BASH_SOURCE[0]}  # This file, which the cache keys hash too

log() { echo "$log_name: $*" >&2; }

# source_version BINARY: the version of the source package that the installed package
# BINARY was built from; the Linux build links that one, so the same one is built here.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
    log "$1 is not installed; run tools/setup.sh packages test first"
    exit 1
  }
}

# require_installed "SOURCE BINARY"...: ends the script, saying what to do, unless every
# package BINARY is installed.
require_installed() {
  local pair
  for pair in "$@"; do
    set -- $pair
    source_version "$2" >/dev/null
  done
}

# source_versions "SOURCE BINARY"...: a line "SOURCE VERSION" for each, the version its
# installed BINARY was built from; for key_text.
source_versions() {
  local pair
  for pair in "$@"; do
    set -- $pair
    echo "$1 $(source_version "$2")"
  done
}

# open_library_cache ROOT NAME [--print]: the cache's folder for these libraries is
# ROOT/NAME-KEY, KEY a hash of key_text. With --print, or when that folder is there (it
# only ever appears complete), it prints it and ends the script. Otherwise it takes the
# key's lock (ROOT/NAME-KEY.lock), so that one build of a key runs at a time and the
# others wait for it and use its result, and sets work, a private folder for this build,
# and prefix, where in it the libraries are installed; close_library_cache renames that
# into place. Whatever an earlier build of the key left (killed at any point, or built in
# place by older scripts) is removed, never resumed.
open_library_cache() {
  local root=$1 name=$2 key
  key=$(key_text | sha256sum | cut -c1-16)
  final_prefix=$root/$name-$key
  if [ "${3:-}" = --print ] || [ -f "$final_prefix/.complete" ]; then
    echo "$final_prefix"
    exit 0
  fi
  mkdir -p "$root"
  exec {cache_lock}>"$final_prefix.lock"
  if ! flock -n "$cache_lock"; then
    log "waiting for another build of $final_prefix"
    flock "$cache_lock"
  fi
  if [ -f "$final_prefix/.complete" ]; then
    echo "$final_prefix"
    exit 0
  fi
  rm -rf "$final_prefix" "$root/work-$name-$key" "$root/work-$name-$key".*
  work=$(mktemp -d "$root/work-$name-$key.XXXXXX")
  prefix=$work/prefix
  mkdir -p "$prefix" "$work/src"
}

# close_library_cache: records what the libraries were built from, points the libraries'
# own descriptions (pkg-config, libtool, CMake files) at the folder they end in, marks
# them complete, renames them into place, removes the build's folder and prints the
# cache's folder.
close_library_cache() {
  key_text >"$prefix/versions.txt"
  grep -rlIF "$prefix" "$prefix" | while IFS= read -r f; do sed -i "s|$prefix|$final_prefix|g" "$f"; done
  touch "$prefix/.complete"
  mv -T "$prefix" "$final_prefix"
  rm -rf "$work"
  echo "$final_prefix"
}

# fetch_debian_source PACKAGE VERSION: unpacks the source of PACKAGE into $work/src, at
# VERSION, or else the newest the archive still keeps (a security fix; the same upstream
# code).
fetch_debian_source() {
  local package=$1 wanted=$2 apt=$work/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  local apt_opts=(
    -o Dir::Etc::sourcelist="$apt/sources.list"
    -o Dir::Etc::sourceparts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache"
    -o Debug::NoLocking=1
    -o APT::Sandbox::User=root
  )
  if [ ! -f "$apt/updated" ]; then
    # A private deb-src list made from the system's own Debian mirrors: the system's apt
    # configuration and lists are never touched.
    {
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN{RS=""; FS="\n"}
          { uris=""; suites=""; comps=""; deb=0
            for (i=1;i<=NF;i++) {
              if ($i ~ /^Types:/ && $i ~ /[[:space:]]deb([[:space:]]|$)/) deb=1
              if ($i ~ /^URIs:/) { uris=$i; sub(/^URIs:[[:space:]]*/,"",uris) }
              if ($i ~ /^Suites:/) { suites=$i; sub(/^Suites:[[:space:]]*/,"",suites) }
              if ($i ~ /^Components:/) { comps=$i; sub(/^Components:[[:space:]]*/,"",comps) }
            }
            if (deb && uris ~ /debian/) {
              n=split(uris,u," "); m=split(suites,s," ")
              for (a=1;a<=n;a++) for (b=1;b<=m;b++) print "deb-src " u[a] " " s[b] " " comps
            }
          }' "$f"
      done
      for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]*debian[^[:space:]]*[[:space:]].*\)$/deb-src \1/p' "$f"
      done
    } | sort -u >"$apt/sources.list"
    if [ ! -s "$apt/sources.list" ]; then
      log "no Debian mirror found in /etc/apt/sources*"
      exit 1
    fi
    apt-get "${apt_opts[@]}" -qq update
    touch "$apt/updated"
  fi
  local v
  for v in "$wanted" $(apt-cache "${apt_opts[@]}" showsrc "$package" | awk '/^Version:/{print $2}' | sort -rV); do
    if (cd "$work/src" && apt-get "${apt_opts[@]}" -qq source "$package=$v" >/dev/null 2>&1); then return 0; fi
  done
  log "cannot fetch the source of $package"
  exit 1
}

# fetch_sources "SOURCE BINARY"...: unpacks into $work/src each source package
# SOURCE at the version its installed package BINARY was built from.
fetch_sources() {
  log "fetching Debian sources into $work"
  local pair
  for pair in "$@"; do
    set -- $pair
    fetch_debian_source "$1" "$(source_version "$2")"
  done
}

# srcdir SOURCE: the folder the source package SOURCE was unpacked into.
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n1; }

# stage NAME: says which library is being built.
stage() { log "$1"; }

# quiet COMMAND...: runs it with its output in a log, shown (its end) only if it fails.
quiet() { "$@" >"$work/last.log" 2>&1 || { tail -n 40 "$work/last.log" >&2; exit 1; }; }

# copy_copyrights "SOURCE BINARY"...: each source package's copyright file into the
# prefix's licences, which go beside the programs.
copy_copyrights() {
  local pair
  mkdir -p "$prefix/licences"
  for pair in "$@"; do
    set -- $pair
    cp "$(srcdir "$1")/debian/copyright" "$prefix/licences/$1.txt"
  done
}
