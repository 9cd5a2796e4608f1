#!/usr/bin/env bash
# Writes the pre-compressed copies of a site's larger text and program files beside them
# (FILE.br with brotli where it is installed, FILE.gz with gzip), for servers that hand
# them to browsers that take them (tools/serve_web.sh does); again only for files that
# changed. The music is compressed already and stays as it is.
#   tools/web/compress_site.sh SITE
set -euo pipefail
site=$1
for file in "$site"/*.html "$site"/*.js "$site"/*.wasm; do
  [ -f "$file" ] || continue
  if [ ! "$file.gz" -nt "$file" ]; then
    gzip -9 -n -c "$file" >"$file.gz.partial" && mv "$file.gz.partial" "$file.gz"
  fi
  if command -v brotli >/dev/null && [ ! "$file.br" -nt "$file" ]; then
    brotli -q 11 -f -o "$file.br.partial" "$file" && mv "$file.br.partial" "$file.br"
  fi
done
