#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the project needs
# (only those missing, after one apt-get update), then configures and builds.
#   tools/setup.sh packages        install what is missing
#   tools/setup.sh build DIR [cmake options...]   configure (once) and build into DIR
#   tools/setup.sh build DIR --target "T1 T2" -- [cmake options...]   the same, building only those targets
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libasound2-dev libgtk-3-dev libvorbis-dev libfftw3-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg xvfb xdotool imagemagick time
)

root_cmd() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: installing packages needs root; run as root or install sudo" >&2
    exit 1
  fi
}

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  root_cmd apt-get update -qq
  root_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
  cmake --build "$dir" -j"$(nproc)" "${target[@]}"
}

case "${1:-}" in
  packages) install_packages ;;
  build) shift; build "$@" ;;
  *) echo "usage: tools/setup.sh packages | build DIR [cmake options...]" >&2; exit 2 ;;
esac
