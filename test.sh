#!/usr/bin/env bash
# Sets everything up and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh packages
tools/setup.sh build build -DKIRA_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
