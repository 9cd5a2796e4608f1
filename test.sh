#!/usr/bin/env bash
# Sets everything up and runs every test: the whole suite in a normal build, the whole
# suite again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer,
# then every fuzz target for a bounded time, the Windows programs under Wine and their
# package, and last the WebAssembly programs under Node and the page in Chromium,
# Firefox and WebKit. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
jobs=${KIRA_JOBS:-$(nproc)}  # ctest runs this many tests at once

tools/setup.sh packages test

echo "== tests (normal build)"
tools/setup.sh build build -DKIRA_WERROR=ON -DBUILD_TESTING=ON
ctest --test-dir build --output-on-failure -j"$jobs" -LE fuzz

echo "== tests (sanitized build)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
tools/setup.sh build build-sanitize -DKIRA_WERROR=ON -DKIRA_SANITIZE=ON
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE fuzz

echo "== fuzz targets (sanitized, ${KIRA_FUZZ_SECONDS:-30} s each)"
CC=clang CXX=clang++ tools/setup.sh build build-fuzz --target kira_fuzzers -- -DKIRA_FUZZ=ON \
  -DKIRA_FUZZ_SECONDS="${KIRA_FUZZ_SECONDS:-30}"
ctest --test-dir build-fuzz --output-on-failure -L fuzz

echo "== Windows programs (cross-built with mingw-w64, tested under Wine)"
# The libraries are built from Debian's sources once (~/.cache/kira/windows-deps).
tools/windows/build.sh build-windows build
ctest --test-dir build-windows --output-on-failure -j"$jobs"
tools/package_windows.sh
bash tests/windows/package_check.sh dist/kira-windows-x64.zip

echo "== WebAssembly programs (built with Emscripten, tested under Node, Chromium, Firefox and WebKit)"
# The libraries are built from Debian's sources once (~/.cache/kira/web-deps).
tools/web/build.sh build-web build
ctest --test-dir build-web --output-on-failure -j"$jobs"
