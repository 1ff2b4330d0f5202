#!/usr/bin/env bash
# Applies the tree's one style (.clang-format) to the C++ sources, or with
# --check lists the files that differ from it and exits 1 (the style_format
# test runs the check over the whole tree).
#
#   scripts/format.sh [--check] [DIR...]
#
# Without DIRs the tree's source folders are taken, less the fixtures
# (files wrong on purpose). With --check, the files named in
# $FORMAT_PENDING (default scripts/format-pending.txt, absent since the tree
# was reformatted) are skipped; a listed file that already matches the
# style fails the check until its line is removed, so such a list only
# shrinks.
# `// clang-format off` / `on` regions are left as written (clang-format
# itself honours them).
set -euo pipefail
cd "$(dirname "$0")/.."

# CI has clang-format 14; another major version formats differently.
if [ -n "${CLANG_FORMAT:-}" ]; then
  FORMAT=$CLANG_FORMAT
elif command -v clang-format-14 >/dev/null; then
  FORMAT=clang-format-14
else
  FORMAT=clang-format
fi
command -v "$FORMAT" >/dev/null || {
  echo "format.sh: $FORMAT not found (scripts/install-deps.sh installs it)" >&2
  exit 2
}

PENDING=${FORMAT_PENDING:-scripts/format-pending.txt}
mode=apply
[ "${1:-}" = "--check" ] && { mode=check; shift; }
dirs=("$@")
exclude='^$'
if [ ${#dirs[@]} -eq 0 ]; then
  dirs=(compiler tools tests platform mivo_codec)
  exclude='^tests/(style/fixtures|layers/fixture)'
fi

list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "${dirs[@]}"
  else
    find "${dirs[@]}" -type f | sed 's|^\./||' | sort
  fi | grep -E '\.(cpp|h|hpp|cc|c)$' | grep -Ev "$exclude" || true
}
mapfile -t files < <(list_sources)
[ ${#files[@]} -eq 0 ] && exit 0

if [ "$mode" = apply ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 3 "$FORMAT" -i
  exit 0
fi

# One clang-format process per batch: its start-up costs more than a file.
# --dry-run reports every differing line as "FILE:LINE:COL: warning: code
# should be clang-formatted".
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Each batch writes its own report: parallel writers would interleave lines.
export FORMAT reports
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 3 bash -c \
  '"$FORMAT" --dry-run --ferror-limit=1 "$@" 2>"$(mktemp -p "$reports")"' format; then
  cat "$reports"/* >&2
  echo "format.sh: $FORMAT failed" >&2
  exit 2
fi
mapfile -t differing < <(cat "$reports"/* |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)

declare -A pending=()
if [ -f "$PENDING" ]; then
  while read -r line; do
    line=${line%%#*}
    line=${line//[[:space:]]/}
    [ -n "$line" ] && pending[$line]=1
  done <"$PENDING"
fi

status=0
declare -A differs=()
for f in "${differing[@]}"; do
  differs[$f]=1
  [ -n "${pending[$f]:-}" ] && continue
  [ $status -eq 0 ] && echo "files that differ from .clang-format (scripts/format.sh applies it):"
  echo "$f"
  status=1
done
stale=()
for f in "${files[@]}"; do
  [ -n "${pending[$f]:-}" ] && [ -z "${differs[$f]:-}" ] && stale+=("$f")
done
if [ ${#stale[@]} -gt 0 ]; then
  echo "files formatted but still listed in $PENDING (remove their lines):"
  printf '%s\n' "${stale[@]}"
  status=1
fi
exit $status
