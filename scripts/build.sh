#!/usr/bin/env bash
# Configures ${BUILD_DIR:-build} once (unity build on, as the tests and CI
# use it) and builds. Arguments starting with -D are CMake options for that
# first configure; the others name the targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake_options=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) cmake_options+=("$arg") ;;
    *) targets+=("$arg") ;;
  esac
done
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_UNITY_BUILD=ON \
    "${cmake_options[@]}" >/dev/null
elif grep -q '^MIVO_UNITY_BUILD:BOOL=OFF' "$BUILD_DIR/CMakeCache.txt"; then
  echo "build.sh: $BUILD_DIR was configured without the unity build; kept as it is" >&2
fi
ninja -C "$BUILD_DIR" "${targets[@]}"
