#!/usr/bin/env bash
# Installs the page tests' Node modules (puppeteer-core, no browser: Debian's chromium is
# driven) into FOLDER from the lockfile beside this script; again only when it changed.
#   page_setup.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$1
mkdir -p "$folder"
if cmp -s "$here/package-lock.json" "$folder/package-lock.json" && [ -d "$folder/node_modules/puppeteer-core" ]; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$folder/"
cd "$folder"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
