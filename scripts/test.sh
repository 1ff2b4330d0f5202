#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
start=$(date +%s)
bash scripts/build.sh -DMIVO_UNITY_BUILD=ON
built=$(date +%s)
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" || status=$?
done_at=$(date +%s)
echo "build time: $((built - start)) s, test time: $((done_at - built)) s"
exit $status
