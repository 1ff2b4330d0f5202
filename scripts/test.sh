#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test under ctest; then
# builds the codec library and its tests alone with AddressSanitizer and
# UBSan in a second folder and runs them there too.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# The sanitizer build sits beside the main one, so that two runs with two
# build folders share neither.
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-$BUILD_DIR-codec-asan}
bash scripts/install-deps.sh
start=$(date +%s)
bash scripts/build.sh
built=$(date +%s)
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" || status=$?
tested=$(date +%s)
if [ ! -f "$ASAN_BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$ASAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$ASAN_BUILD_DIR"
asan_built=$(date +%s)
LSAN_OPTIONS=suppressions="$PWD/tests/codec/lsan.supp" \
  ctest --test-dir "$ASAN_BUILD_DIR" --output-on-failure -j"$(nproc)" || status=$?
done_at=$(date +%s)
echo "build time: $((built - start)) s, test time: $((tested - built)) s"
echo "codec sanitizer build time: $((asan_built - tested)) s, test time: $((done_at - asan_built)) s"
exit $status
