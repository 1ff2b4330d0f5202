# Shared by the bench-*.sh scripts that time fresh processes; sourced, not
# run. The caller sets BENCH_NAME (its messages' prefix) and WORK (a scratch
# folder), and runs under `set -euo pipefail`.
#
# The two sides of a comparison are taken in turn (pairs), each pair's
# ratio is kept, and a row reports the median of each side with the median
# of the pairs' ratios and their spread: the 10th to the 90th percentile.

TIME=/usr/bin/time
if [ ! -x "$TIME" ]; then
  echo "$BENCH_NAME: $TIME is missing (apt-get install time)" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The slowest over the fastest value.
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f", (lo > 0 ? hi / lo : 0) }'; }
# quantile Q: the Q-th quantile (0 to 1) of the values on stdin, nearest rank.
quantile() {
  sort -g | awk -v q="$1" '{ v[NR] = $1 } END { i = int(q * (NR - 1) + 1.5); if (i > NR) i = NR; print v[i] }'
}
# ratio_spread FILE: "p10-p90" of the ratios in FILE, two decimals each.
ratio_spread() {
  printf '%.2f-%.2f' "$(quantile 0.1 <"$1")" "$(quantile 0.9 <"$1")"
}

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

# in_turn ROUND A B: runs the commands A and B (usually functions that keep
# their own figures), A first in the even rounds and B first in the odd
# ones: the order of the sides of `pairs`, for rounds of any other shape.
in_turn() {
  if (($1 % 2 == 0)); then
    "$2"
    "$3"
  else
    "$3"
    "$2"
  fi
}

# pairs RUNS OUT-A CMD-A OUT-B CMD-B: one warm-up run of each side, then
# RUNS pairs of fresh processes of the two commands (CMD-A and CMD-B name
# bash arrays), the side that goes first alternating. Leaves the times and
# peaks in OUT-A.ms/.kb and OUT-B.ms/.kb, and the pairs' ratios A / B in
# OUT-A.ratio (time) and OUT-A.mratio (peak memory).
pairs() {
  local runs=$1 out_a=$2 out_b=$4 i
  local -n pair_a=$3 pair_b=$5
  run "$WORK/warm" "${pair_a[@]}"
  run "$WORK/warm" "${pair_b[@]}"
  rm -f "$out_a".{ms,kb,ratio,mratio} "$out_b".{ms,kb}
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      run "$out_a" "${pair_a[@]}"
      run "$out_b" "${pair_b[@]}"
    else
      run "$out_b" "${pair_b[@]}"
      run "$out_a" "${pair_a[@]}"
    fi
  done
  paste -d' ' "$out_a.ms" "$out_b.ms" | awk '{ printf "%.4f\n", $1 / $2 }' >"$out_a.ratio"
  paste -d' ' "$out_a.kb" "$out_b.kb" | awk '{ printf "%.4f\n", $1 / $2 }' >"$out_a.mratio"
}

# pair_row OUT-A OUT-B: "A-ms B-ms ratio spread A-MiB B-MiB mratio" of the
# pairs left by `pairs`, medians throughout.
pair_row() {
  local a=$1 b=$2
  printf '%.2f %.2f %.2f %s %.1f %.1f %.2f\n' "$(median <"$a.ms")" "$(median <"$b.ms")" \
    "$(median <"$a.ratio")" "$(ratio_spread "$a.ratio")" \
    "$(median <"$a.kb" | awk '{ print $1 / 1024 }')" "$(median <"$b.kb" | awk '{ print $1 / 1024 }')" \
    "$(median <"$a.mratio")"
}
