#!/usr/bin/env bash
# Builds the WebAssembly programs (kira-capture.js for Node, and the page's kira.js) into
# a folder with Debian's Emscripten: the libraries first, once (build_deps.sh), then the
# project with emcmake.
#   tools/web/build.sh [DIR [LINUX_BUILD]]     DIR defaults to build-web
# LINUX_BUILD, the Linux build folder, enables the tests that compare with Linux.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=${1:-build-web}
linux=${2:-}
# Emscripten's optimiser finds its JavaScript parser among Debian's Node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
deps=$("$top/tools/web/build_deps.sh")
emcmake cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKIRA_WEB_DEPS="$deps" -DKIRA_WERROR=ON \
  ${linux:+-DKIRA_LINUX_BUILD="$(cd "$linux" && pwd)"} >/dev/null
cmake --build "$dir" -j"${KIRA_JOBS:-$(nproc)}"
