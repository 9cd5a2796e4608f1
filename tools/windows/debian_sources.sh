# Fetching a Debian source package with apt, without touching the system's apt
# configuration or lists (sourced by build_ffmpeg.sh; build_deps.sh holds the same steps,
# left as they are because its cache key hashes the script).

# fetch_debian_source WORK PACKAGE VERSION: unpacks the source of PACKAGE into WORK/src,
# at VERSION, or else the newest the archive still keeps (a security fix; the same
# upstream code).
fetch_debian_source() {
  local work=$1 package=$2 wanted=$3
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src"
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
  } | sort -u > "$work/apt/sources.list"
  if [ ! -s "$work/apt/sources.list" ]; then
    echo "build: no Debian mirror found in /etc/apt/sources*" >&2; return 1
  fi

  local apt_opts=(
    -o Dir::Etc::sourcelist="$work/apt/sources.list"
    -o Dir::Etc::sourceparts="$work/apt/sources.list.d"
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::Cache="$work/apt/cache"
    -o Debug::NoLocking=1
    -o APT::Sandbox::User=root
  )
  apt-get "${apt_opts[@]}" -qq update
  local v
  for v in "$wanted" $(apt-cache "${apt_opts[@]}" showsrc "$package" | awk '/^Version:/{print $2}' | sort -rV); do
    if (cd "$work/src" && apt-get "${apt_opts[@]}" -qq source "$package=$v" >/dev/null 2>&1); then return 0; fi
  done
  echo "cannot fetch the source of $package" >&2
  return 1
}
