#!/usr/bin/env bash
# Applies the tree's one style (.clang-format) to the C++ sources, or with
# --check lists the files that differ from it and exits 1. CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format}
mode=apply
[ "${1:-}" = "--check" ] && { mode=check; shift; }
dirs=("$@")
[ ${#dirs[@]} -eq 0 ] && dirs=(compiler tools tests platform mivo_codec)
mapfile -t files < <(git ls-files -- "${dirs[@]}" | grep -E '\.(cpp|h|hpp|cc|c)$' || true)
[ ${#files[@]} -eq 0 ] && exit 0
if [ "$mode" = apply ]; then
  "$FORMAT" -i "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! "$FORMAT" "$f" | cmp -s - "$f"; then
    echo "$f"
    status=1
  fi
done
exit $status
