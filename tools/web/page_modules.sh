#!/usr/bin/env bash
# The npm modules the page loads from its own folder (the muxers of its "make a video"):
# installed from the lockfile into FOLDER (again only when the lockfile changed), then
# their browser builds and licences copied into the site.
#   page_modules.sh FOLDER SITE
set -euo pipefail
here=$(cd "$(dirname "$0")/../../src/platform/web/page/modules" && pwd)
folder=$1 site=$2
mkdir -p "$folder" "$site/licences"
if ! cmp -s "$here/package-lock.json" "$folder/package-lock.json" || [ ! -d "$folder/node_modules/webm-muxer" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$folder/"
  (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
fi
for module in mp4-muxer webm-muxer; do
  cp "$folder/node_modules/$module/build/$module.js" "$site/"
  cp "$folder/node_modules/$module/LICENSE" "$site/licences/$module.txt"
done
