# Shared by the bench-*.sh scripts that time fresh processes; sourced, not
# run. The caller sets BENCH_NAME (its messages' prefix) and WORK (a scratch
# folder), and runs under `set -euo pipefail`.

TIME=/usr/bin/time
if [ ! -x "$TIME" ]; then
  echo "$BENCH_NAME: $TIME is missing (apt-get install time)" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f", (lo > 0 ? hi / lo : 0) }'; }

# run OUT-PREFIX COMMAND...: one fresh process; appends its wall time in ms
# to OUT.ms and its peak RSS in KiB to OUT.kb. A failing run ends the
# script: its time would be a figure for work that was not done.
run() {
  local out=$1
  shift
  local start end
  start=$(date +%s%N)
  if ! "$TIME" -f %M -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/stderr"; then
    echo "$BENCH_NAME: failed: $*" >&2
    head -c 2000 "$WORK/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }' >>"$out.ms"
  tail -1 "$WORK/rss" >>"$out.kb"
}
