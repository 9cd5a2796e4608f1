#!/usr/bin/env bash
# Sets everything up and starts the show.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh" packages
"$here/tools/setup.sh" build "$here/build"
exec "$here/build/kira"
