#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
# Idempotent: when everything is already there it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache bison flex pkg-config python3
  llvm-14 llvm-14-dev llvm-14-tools clang-14 libclang-14-dev libclang-cpp14-dev
  clang-format-14 clang-tidy-14  # the style checks (tests/style)
  llvm-spirv-14 libllvmspirvlib-14-dev
  libgoogle-glog-dev libdrm-dev libgtest-dev libgmock-dev
  zlib1g-dev libzstd-dev libtinfo-dev libedit-dev libxml2-dev libffi-dev
  libmpfr-dev
  spirv-tools glslang-tools
  spirv-headers  # the SPIR-V grammar the input check's tables are made from
  ffmpeg x264 x265
  libavcodec-dev  # tests only: the stand-in video core parses and decodes with it
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
