#!/usr/bin/env bash
# Serves the page for trying it, on this machine only: http://127.0.0.1:8026/ shows
# dist/kira-web (tools/package_web.sh makes it), or the site folder given.
#   tools/serve_web.sh [FOLDER [PORT]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$top/dist/kira-web}
port=${2:-8026}
if [ ! -f "$folder/index.html" ]; then
  echo "serve_web: $folder holds no page; run tools/package_web.sh first" >&2
  exit 1
fi
echo "kira in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder"
