#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
"$BUILD_DIR/tools/pxopt/pxopt" --demo samples/cost-model.ll
