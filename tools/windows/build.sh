#!/usr/bin/env bash
# Builds kira.exe and kira-capture.exe (and the Windows tests) into a folder: the
# libraries first, once (build_deps.sh, build_ffmpeg.sh), then the project with the
# cross toolchain.
#   tools/windows/build.sh DIR [LINUX_BUILD]
# LINUX_BUILD, the Linux build folder, enables the tests that compare with Linux.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$1
linux=${2:-}
deps=$("$top/tools/windows/build_deps.sh")
ffmpeg=$("$top/tools/windows/build_ffmpeg.sh")
cmake -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/tools/windows/toolchain.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIRA_WINDOWS_DEPS="$deps" -DKIRA_WINDOWS_FFMPEG="$ffmpeg" -DKIRA_WERROR=ON ${linux:+-DKIRA_LINUX_BUILD="$(cd "$linux" && pwd)"} >/dev/null
cmake --build "$dir" -j"${KIRA_JOBS:-$(nproc)}"
