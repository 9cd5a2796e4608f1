#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the project needs
# (only those missing, after one apt-get update), then configures and builds.
#   tools/setup.sh packages run    install what building and running the show needs
#   tools/setup.sh packages test   that, and the tools of the tests and benchmarks
#   tools/setup.sh build DIR [cmake options...]   configure (once) and build into DIR
#   tools/setup.sh build DIR --target "T1 T2" -- [cmake options...]   the same, building only those targets
set -euo pipefail

# Building the show and running it: compiler, the show's libraries (FFmpeg's for music
# that is not Ogg Vorbis, the sound server's client for listening), ffmpeg for videos.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libasound2-dev libgtk-3-dev libvorbis-dev libfftw3-dev libpng-dev libpulse-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  ffmpeg
)
# The tests, the sanitized and fuzz builds, the benchmarks, the end-to-end tests under
# Xvfb with a window manager, and the tests of the package (file, for CPack's checks of
# the programs; lintian and appstream's validator) and of the shell completion; a
# PulseAudio server of the test's own with parec, to record what the programs play;
# python3 and strace to make hostile music and see what reading it opens.
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick openbox x11-utils libxfixes-dev time file bash-completion python3 strace
  lintian appstream
  pulseaudio pulseaudio-utils
  # bench/av_sync.sh's recording and analysis.
  python3
  # The Windows programs: the cross compiler, Wine to test them, and what fetching and
  # building the libraries from Debian's sources needs (tools/windows/build_deps.sh).
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev zip
  # The WebAssembly programs: Debian's Emscripten (its libraries built from Debian's sources
  # by tools/web/build_deps.sh), the three browser engines that the page's tests drive
  # (Chromium and Firefox headless, WebKit through its WebDriver under Xvfb), and brotli
  # for the page's pre-compressed files.
  emscripten chromium firefox-esr webkit2gtk-driver brotli
)

# Runs a command as root: directly, or through sudo, asking for the password first so
# that its prompt is not lost in apt's quiet log.
root_cmd() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

install_packages() {
  local wanted=("${run_packages[@]}")
  case "${1:-}" in
    run) ;;
    test) wanted+=("${test_packages[@]}") ;;
    *) echo "usage: tools/setup.sh packages run|test" >&2; exit 2 ;;
  esac
  local missing=()
  for p in "${wanted[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: installing packages needs root; run as root or install sudo" >&2
      exit 1
    fi
    sudo -v
  fi
  # apt is quiet while it works; when it fails, all it said is shown.
  local log
  log=$(mktemp)
  if ! { root_cmd apt-get update -q -o DPkg::Lock::Timeout=600 &&
         root_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
           -o DPkg::Lock::Timeout=600 "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "setup: installing ${missing[*]} failed; apt's messages are above" >&2
    exit 1
  fi
  rm -f "$log"
}

build() {
  local dir=$1; shift
  local target=()
  if [ "${1:-}" = "--target" ]; then
    read -r -a names <<< "$2"
    target=(--target "${names[@]}"); shift 2
    [ "${1:-}" = "--" ] && shift
  fi
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  # Configuring again is cheap and picks up changed options; the build stays incremental.
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per processor.
  cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${target[@]}"
}

case "${1:-}" in
  packages) install_packages "${2:-}" ;;
  build) shift; build "$@" ;;
  *) echo "usage: tools/setup.sh packages run|test | build DIR [cmake options...]" >&2; exit 2 ;;
esac
