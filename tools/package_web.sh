#!/usr/bin/env bash
# Makes dist/kira-web/, the static site of kira in the browser (index.html, kira.js,
# kira.wasm, the demo track and the licences), and dist/kira-web.zip of it: unzip it on
# any static web host. Builds what is missing first: the Linux build makes the demo
# track, tools/web/build.sh the libraries and the WebAssembly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/setup.sh packages test
tools/setup.sh build build --target demo_track -- -DKIRA_WERROR=ON
tools/web/build.sh build-web build

site=build-web/kira-web
for file in index.html kira.js kira.wasm qx-kirara.ogg video_maker.js video_worker.js kira-capture-page.js \
    kira-capture-page.wasm mp4-muxer.js webm-muxer.js; do
  [ -f "$site/$file" ] || { echo "package_web: $site/$file is missing" >&2; exit 1; }
done
mkdir -p dist
rm -rf dist/kira-web.partial dist/kira-web.zip.partial
cp -r "$site" dist/kira-web.partial
rm -rf dist/kira-web
mv dist/kira-web.partial dist/kira-web
(cd dist && zip -q -r -X kira-web.zip.partial kira-web)
mv dist/kira-web.zip.partial dist/kira-web.zip
echo "dist/kira-web.zip: $(du -h dist/kira-web.zip | cut -f1); try it with tools/serve_web.sh"
